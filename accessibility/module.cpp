// The accessibility module: ATK objects for the layer's nodes, the AT-SPI bridge, and GLib's
// main context run from the layer's event loop.
#define ATK_DISABLE_DEPRECATION_WARNINGS
#include "accessibility/module.h"

#include "accessibility/keys.h"
#include "accessibility/text.h"

#include <atk-bridge.h>
#include <atspi/atspi.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace accessibility {

namespace {

    Module* g_module = nullptr;

    // --- The toolkit's side of ATK ---------------------------------------------------------

    AtkObject* GetRoot() { return g_module ? g_module->Root() : nullptr; }
    const gchar* GetToolkitName() { return "FLTK"; }
    const gchar* GetToolkitVersion() { return "1.3"; }

    guint AddGlobalEventListener(GSignalEmissionHook hook, const gchar* eventType)
    {
        return g_module ? g_module->AddListener(hook, eventType) : 0;
    }

    void RemoveGlobalEventListener(guint id)
    {
        if (g_module)
            g_module->RemoveListener(id);
    }

    guint AddKeyEventListener(AtkKeySnoopFunc snooper, gpointer data)
    {
        return g_module ? g_module->AddKeySnooper(snooper, data) : 0;
    }

    void RemoveKeyEventListener(guint id)
    {
        if (g_module)
            g_module->RemoveKeySnooper(id);
    }

    void TakeOverAtkUtil()
    {
        // The interface types whose signals the bridge listens to must exist before it asks.
        g_type_ensure(ATK_TYPE_OBJECT);
        g_type_ensure(ATK_TYPE_WINDOW);
        g_type_ensure(ATK_TYPE_TEXT);
        g_type_ensure(ATK_TYPE_COMPONENT);
        auto* util = ATK_UTIL_CLASS(g_type_class_ref(ATK_TYPE_UTIL));
        util->get_root = GetRoot;
        util->get_toolkit_name = GetToolkitName;
        util->get_toolkit_version = GetToolkitVersion;
        util->add_global_event_listener = AddGlobalEventListener;
        util->remove_global_event_listener = RemoveGlobalEventListener;
        util->add_key_event_listener = AddKeyEventListener;
        util->remove_key_event_listener = RemoveKeyEventListener;
    }

    void Erase(std::vector<Node*>& list, Node* node)
    {
        list.erase(std::remove(list.begin(), list.end(), node), list.end());
    }

    void AddOnce(std::vector<Node*>& list, Node* node)
    {
        if (std::find(list.begin(), list.end(), node) == list.end())
            list.push_back(node);
    }

    void OrphanAll(std::unordered_map<Node*, AtkObject*>& objects)
    {
        for (const auto& [node, object] : std::exchange(objects, {})) {
            Orphan(object);
            g_object_unref(object);
        }
    }

} // namespace

Module::Module(Host& host)
    : m_host(host)
    , m_applicationName(BusString(host.ApplicationName()))
{
    g_module = this;
    TakeOverAtkUtil();
    // One root for every bus the module joins: the bridge keeps a reference to the first.
    m_root = NewRootObject(*this);
}

Module::~Module()
{
    DropObjects();
    if (m_root)
        g_object_unref(m_root);
}

// The bridge is handed the new connection when it asks libatspi for the bus (OfferToBridge),
// after the guard, which so sees every message first. The bridge takes a reference, which its
// clean-up drops; the module keeps one of its own.
void Module::Adopt(DBusConnection* bus, const std::string& address)
{
    Leave();
    ++m_bridgeStarts;
    m_bus = bus;
    m_busAddress = address;
    m_keysAnswered = true;
    dbus_connection_ref(bus); // the bridge's
    OfferToBridge(bus);
    m_guard.Start(bus);
    // The bridge may walk the windows as it starts: objects are made from now on.
    m_joined = true;
    if (atk_bridge_adaptor_init(nullptr, nullptr) != 0) {
        m_guard.Stop();
        m_joined = false;
        OfferToBridge(nullptr);
        dbus_connection_close(bus);
        dbus_connection_unref(bus);
        dbus_connection_unref(bus);
        m_bus = nullptr;
        m_busAddress.clear();
        DropObjects();
        return;
    }
    m_focusDirty = true;
}

// The bridge can be stopped and started again in one process (libatk-bridge 2.46): its clean-up
// closes its connection and forgets every path. The objects are made anew, since each still carries
// its old path; the root stays, which the bridge finds by its pointer. Two things of the bridge
// outlive a clean-up: idle work it queued on the main context, which would run on what the clean-up
// freed, so it is run first; and its count of the registry's first answers, so after the first bus
// it sends every event rather than only those a client asked for.
void Module::Leave()
{
    if (!m_joined)
        return;
    GMainContext* context = g_main_context_default();
    if (g_main_context_acquire(context)) {
        for (int round = 0; round < 64 && g_main_context_iteration(context, FALSE); ++round) { }
        g_main_context_release(context);
    }
    m_guard.Stop();
    atk_bridge_adaptor_cleanup();
    OfferToBridge(nullptr);
    dbus_connection_unref(m_bus);
    m_bus = nullptr;
    m_busAddress.clear();
    m_joined = false;
    DropObjects();
    StopWatching();
}

// Whether the module moves to the bus it has just joined. Not when that is the bus it is on,
// under another address (its bus names itself the same at authentication). And the bridge keeps
// about a kilobyte of each start for good (libatk-bridge 2.46 never frees its table of
// properties), so a program whose accessibility bus keeps changing, as another program can make
// it, starts the bridge a bounded number of times.
bool Module::Moves(DBusConnection* joined)
{
    if (m_joined) {
        char* now = dbus_connection_get_server_id(m_bus);
        char* next = dbus_connection_get_server_id(joined);
        const bool same = now && next && std::strcmp(now, next) == 0;
        dbus_free(now);
        dbus_free(next);
        if (same)
            return false;
    }
    return m_bridgeStarts < kBridgeStarts;
}

void Module::StopWatching()
{
    for (const auto& [fd, events] : m_watched)
        m_host.ForgetFd(fd);
    m_watched.clear();
    m_host.WakeAfter(-1);
}

void Module::DropObjects()
{
    OrphanAll(m_objects);
    OrphanAll(m_announcers);
    m_carets.clear();
    m_selections.clear();
    m_announcements.clear();
    m_focus = m_activeWindow = nullptr;
    m_focusDirty = true;
}

void Module::Rejoin()
{
    if (m_stopped)
        return;
    if (m_pumping) {
        m_rejoin = true;
        return;
    }
    const std::string address = m_host.BusAddress();
    if (m_joined && !m_guard.Lost() && address == m_busAddress) {
        m_joining.Cancel(); // back to the bus it is on
        return;
    }
    // The bus the module is on, if any, stays until the new one has taken the module. A join
    // under way is started anew, also for the same address: the bus it reached may have ended
    // since, and another listen there now (a launcher that reuses its socket).
    if (m_joining.Start(address))
        Pump();
    else
        m_joining.Cancel();
}

AtkObject* Module::Find(Node* node) const
{
    auto at = m_objects.find(node);
    return at == m_objects.end() ? nullptr : at->second;
}

AtkObject* Module::ObjectFor(Node* node)
{
    if (!node || !Live())
        return nullptr;
    if (AtkObject* object = Find(node))
        return object;
    AtkObject* parent = node->Parent() ? ObjectFor(node->Parent()) : m_root;
    if (!parent)
        return nullptr;
    AtkObject* object = NewObject(*this, *node, parent);
    m_objects[node] = object;
    return object;
}

AtkObject* Module::ParentObject(Node& node) { return node.Parent() ? Find(node.Parent()) : m_root; }

void Module::Request(AtkObject* object, std::function<void(Node&)> work)
{
    g_object_ref(object);
    m_requested = true;
    m_host.Later([object, work = std::move(work)] {
        if (Node* node = NodeOf(object))
            work(*node);
        g_object_unref(object);
    });
}

// --- Listeners of the bridge -------------------------------------------------------------

guint Module::AddListener(GSignalEmissionHook hook, const char* eventType)
{
    // "Toolkit:Type:signal", e.g. "Gtk:AtkObject:state-change" or "Atk:AtkWindow:activate".
    gchar** parts = g_strsplit(eventType, ":", 3);
    guint id = 0;
    if (parts[0] && parts[1] && parts[2]) {
        GType type = g_type_from_name(parts[1]);
        if (type) {
            if (G_TYPE_IS_INTERFACE(type))
                g_type_default_interface_ref(type); // its signals exist from now on
            else
                g_type_class_ref(type);
            guint signal = g_signal_lookup(parts[2], type);
            if (signal) {
                gulong hook_id = g_signal_add_emission_hook(signal, 0, hook, nullptr, nullptr);
                id = m_nextId++;
                m_listeners[id] = { signal, hook_id };
                // A client just started listening: tell it where the keyboard is.
                if (type == ATK_TYPE_WINDOW && std::strcmp(parts[2], "activate") == 0)
                    m_replay = true;
            }
        }
    }
    g_strfreev(parts);
    return id;
}

void Module::RemoveListener(guint id)
{
    auto at = m_listeners.find(id);
    if (at == m_listeners.end())
        return;
    g_signal_remove_emission_hook(at->second.signal, at->second.hook);
    m_listeners.erase(at);
}

guint Module::AddKeySnooper(AtkKeySnoopFunc snooper, gpointer data)
{
    guint id = m_nextId++;
    m_snoopers[id] = { snooper, data };
    return id;
}

void Module::RemoveKeySnooper(guint id) { m_snoopers.erase(id); }

namespace {

    // A key as the registry's device event controller (at-spi2-core 2.46) takes it, "(uinnisb)":
    // type, keysym, keycode, modifiers, time, text, whether the text is a printable character.
    DBusMessage* KeyNotification(const KeyEvent& key, const std::string& text)
    {
        DBusMessage* message = dbus_message_new_method_call("org.a11y.atspi.Registry",
            ATSPI_DBUS_PATH_DEC, ATSPI_DBUS_INTERFACE_DEC, "NotifyListenersSync");
        if (!message)
            return nullptr;
        const dbus_uint32_t type = key.press ? ATSPI_KEY_PRESSED_EVENT : ATSPI_KEY_RELEASED_EVENT;
        const dbus_int32_t id = static_cast<dbus_int32_t>(key.keysym);
        const auto code = static_cast<dbus_int16_t>(key.keycode & 0xFFFF);
        const auto modifiers = static_cast<dbus_int16_t>(ModifierMask(key.modifiers) & 0xFFFF);
        const dbus_int32_t time = static_cast<dbus_int32_t>(key.time);
        const char* string = text.c_str();
        gunichar first = g_utf8_get_char_validated(string, -1);
        const dbus_bool_t printable = first != static_cast<gunichar>(-1)
            && first != static_cast<gunichar>(-2) && first > 0 && g_unichar_isprint(first);
        DBusMessageIter iter, fields;
        dbus_message_iter_init_append(message, &iter);
        if (!dbus_message_iter_open_container(&iter, DBUS_TYPE_STRUCT, nullptr, &fields)
            || !dbus_message_iter_append_basic(&fields, DBUS_TYPE_UINT32, &type)
            || !dbus_message_iter_append_basic(&fields, DBUS_TYPE_INT32, &id)
            || !dbus_message_iter_append_basic(&fields, DBUS_TYPE_INT16, &code)
            || !dbus_message_iter_append_basic(&fields, DBUS_TYPE_INT16, &modifiers)
            || !dbus_message_iter_append_basic(&fields, DBUS_TYPE_INT32, &time)
            || !dbus_message_iter_append_basic(&fields, DBUS_TYPE_STRING, &string)
            || !dbus_message_iter_append_basic(&fields, DBUS_TYPE_BOOLEAN, &printable)
            || !dbus_message_iter_close_container(&iter, &fields)) {
            dbus_message_unref(message);
            return nullptr;
        }
        return message;
    }

    struct KeyCall {
        bool* answering; // the module's: whether it waits for the next key's answer
        gint64 sent;
        bool answered = false;
        dbus_bool_t kept = FALSE;
    };

    // An answer within the deadline means the listeners answer again.
    void KeyAnswered(DBusPendingCall* call, void* data)
    {
        auto* keyCall = static_cast<KeyCall*>(data);
        if (DBusMessage* reply = dbus_pending_call_steal_reply(call)) {
            keyCall->answered = dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_METHOD_RETURN
                && dbus_message_get_args(
                    reply, nullptr, DBUS_TYPE_BOOLEAN, &keyCall->kept, DBUS_TYPE_INVALID);
            if (keyCall->answered
                && g_get_monotonic_time() - keyCall->sent <= Module::kKeyDeadlineMs * 1000)
                *keyCall->answering = true;
            dbus_message_unref(reply);
        }
    }

} // namespace

bool Module::Key(const KeyEvent& key)
{
    // A screen reader hears each key before the control gets it, and may keep it: the module
    // asks the registry, which asks each listener, and waits for the answer. While the bus does
    // not take what the module sends, the call would wait behind it, so the key goes to the
    // control unheard. A call not answered within the deadline gives up on the listeners: from
    // then on keys are told without waiting, until an answer comes in time again. (The bridge's
    // own hook waits half a second for each press and each release.)
    if (m_snoopers.empty() || !Live() || m_guard.Lost() || m_guard.Jammed())
        return false;
    DBusMessage* message = KeyNotification(key, KeyEventString(key.keysym, BusString(key.text)));
    DBusPendingCall* call = nullptr;
    if (!message
        || !dbus_connection_send_with_reply(m_bus, message, &call, static_cast<int>(kKeyDeadlineMs))
        || !call) {
        if (message)
            dbus_message_unref(message);
        return false;
    }
    dbus_message_unref(message);
    auto* keyCall = new KeyCall { &m_keysAnswered, g_get_monotonic_time() };
    dbus_pending_call_set_notify(
        call, KeyAnswered, keyCall, [](void* data) { delete static_cast<KeyCall*>(data); });
    bool used = false;
    if (m_keysAnswered) {
        // Clients are answered meanwhile, as the bridge does: a listener may ask the game about
        // the key before it answers.
        const gint64 deadline = keyCall->sent + kKeyDeadlineMs * 1000;
        gint64 now;
        while (!dbus_pending_call_get_completed(call) && (now = g_get_monotonic_time()) < deadline
            && dbus_connection_read_write_dispatch(
                m_bus, static_cast<int>((deadline - now + 999) / 1000))) { }
        if (keyCall->answered)
            used = keyCall->kept;
        else
            m_keysAnswered = false;
    }
    dbus_pending_call_unref(call);
    return used;
}

// --- The main context in the host's loop -------------------------------------------------

void Module::Pump()
{
    // A handler that runs a nested loop (a modal box) brings the host back here.
    if (m_pumping || m_stopped || !(m_joined || m_joining.Waiting()))
        return;
    m_pumping = true;
    Flush();
    RunMainContext();
    // The bus went away (its connection closed): off it until another runs.
    bool lost = m_joined && m_guard.Lost();
    if (!lost)
        Flush();
    m_pumping = false;
    bool rejoin = std::exchange(m_rejoin, false);
    if (lost) {
        Leave();
        m_host.BusLost(); // the host has the module join the next bus
    }
    if (DBusConnection* joined = m_joining.TakeJoined()) {
        if (Moves(joined)) {
            Adopt(joined, m_joining.Address());
        } else {
            dbus_connection_close(joined);
            dbus_connection_unref(joined);
            if (m_joined)
                m_busAddress = m_joining.Address();
        }
        if (m_joined) {
            m_host.BusJoined();
            Pump();
        } else {
            StopWatching();
        }
    } else if (m_joining.Failed()) {
        m_joining.Cancel();
        if (m_joined)
            Pump(); // watches what is left
        else
            StopWatching();
    }
    if (rejoin)
        Rejoin();
}

void Module::RunMainContext()
{
    // While too much waits to be sent, no client is read or answered; the host wakes the module
    // when the bus takes more. GLib's timers wait as well.
    if (m_guard.Jammed()) {
        WatchFds(m_fds, m_timeout > 0 ? m_timeout : -1, Wake::Writable);
        return;
    }
    GMainContext* context = g_main_context_default();
    if (!g_main_context_acquire(context))
        return;
    m_requested = false;
    int timeout = -1;
    bool jammed = false;
    // Dispatch whatever is ready now; stop once a client's request waits in the host, so it
    // runs before the next message of that client is read.
    for (int round = 0; round < 16; ++round) {
        gint priority;
        g_main_context_prepare(context, &priority);
        if (m_fds.empty())
            m_fds.resize(8);
        gint needed;
        while ((needed = g_main_context_query(
                    context, priority, &timeout, m_fds.data(), static_cast<gint>(m_fds.size())))
            > static_cast<gint>(m_fds.size()))
            m_fds.resize(needed);
        m_fds.resize(needed);
        if (needed > 0)
            g_poll(m_fds.data(), static_cast<guint>(m_fds.size()), 0);
        if (!g_main_context_check(context, priority, m_fds.data(), needed))
            break;
        g_main_context_dispatch(context);
        Flush();
        if (m_requested) {
            timeout = 0;
            break;
        }
        timeout = 0; // another round may have more, or finds nothing and sets the real wait
        if ((jammed = m_guard.Jammed()))
            break;
    }
    m_timeout = timeout;
    // Work left over (a client that keeps calling): the module comes back through the host's
    // wait, once the host has looked at its own events, never through a timer of no delay,
    // which the toolkit would run again and again before it reads the keyboard. A request
    // handed to the host wakes it by itself.
    Wake wake = jammed ? Wake::Writable : Wake::Fds;
    if (timeout == 0) {
        timeout = -1;
        if (!m_requested && !jammed)
            wake = Wake::Soon;
    }
    WatchFds(m_fds, timeout, wake);
    g_main_context_release(context);
}

void Module::WatchFds(const std::vector<GPollFD>& fds, int timeout, Wake wake)
{
    std::map<int, std::pair<bool, bool>> wanted;
    for (const GPollFD& fd : fds) {
        auto& [read, write] = wanted[fd.fd];
        read = read || (fd.events & (G_IO_IN | G_IO_PRI | G_IO_HUP | G_IO_ERR));
        write = write || (fd.events & G_IO_OUT);
    }
    // Jammed: the bus's socket matters only once it takes more. Soon: its socket, which can
    // almost always take more, ends the host's next wait at once.
    int bus = m_guard.Fd();
    if (wake == Wake::Writable && bus >= 0)
        wanted[bus] = { false, true };
    if (wake == Wake::Soon && bus >= 0)
        wanted[bus] = { true, true };
    if (wake == Wake::Soon && bus < 0)
        timeout = 0;
    for (const auto& [fd, events] : m_watched)
        if (!wanted.count(fd))
            m_host.ForgetFd(fd);
    for (const auto& [fd, events] : wanted) {
        auto known = m_watched.find(fd);
        if (known == m_watched.end() || known->second != events)
            m_host.WatchFd(fd, events.first, events.second);
    }
    m_watched = std::move(wanted);
    m_host.WakeAfter(timeout < 0 ? -1.0 : timeout / 1000.0);
}

// --- What the layer reports --------------------------------------------------------------

void Module::Shown(Node& node)
{
    if (!Live())
        return;
    AtkObject* parent = ParentObject(node);
    if (!parent)
        return; // its window is not known yet; it is found when someone asks
    if (Find(&node))
        return;
    AtkObject* object = ObjectFor(&node);
    if (!object)
        return;
    std::vector<Node*> siblings = node.Parent() ? node.Parent()->Children() : m_host.Windows();
    auto at = std::find(siblings.begin(), siblings.end(), &node);
    gint index = at == siblings.end() ? -1 : static_cast<gint>(at - siblings.begin());
    g_signal_emit_by_name(parent, "children-changed::add", index, object);
    if (!node.Parent())
        g_signal_emit_by_name(object, "create");
    m_focusDirty = true;
}

void Module::Gone(Node& node)
{
    // Its children first, while the node can still name them.
    for (Node* child : node.Children())
        Gone(*child);
    Forget(node);
    if (auto announcer = m_announcers.find(&node); announcer != m_announcers.end()) {
        Orphan(announcer->second);
        g_object_unref(announcer->second);
        m_announcers.erase(announcer);
    }
    AtkObject* object = Find(&node);
    if (!object)
        return;
    m_objects.erase(&node);
    if (Live()) {
        if (AtkObject* parent = ParentObject(node))
            g_signal_emit_by_name(parent, "children-changed::remove", -1, object);
        if (!node.Parent())
            g_signal_emit_by_name(object, "destroy");
    }
    Orphan(object);
    if (Live())
        atk_object_notify_state_change(object, ATK_STATE_DEFUNCT, TRUE);
    g_object_unref(object);
}

// Drops every pending mention of a node that goes.
void Module::Forget(Node& node)
{
    Erase(m_carets, &node);
    Erase(m_selections, &node);
    m_announcements.erase(std::remove_if(m_announcements.begin(), m_announcements.end(),
                              [&](const auto& news) { return news.first == &node; }),
        m_announcements.end());
    if (m_focus == &node) {
        m_focus = nullptr;
        m_focusDirty = true;
    }
    if (m_activeWindow == &node) {
        if (AtkObject* object = Find(&node); object && Live()) {
            atk_object_notify_state_change(object, ATK_STATE_ACTIVE, FALSE);
            g_signal_emit_by_name(object, "deactivate");
        }
        m_activeWindow = nullptr;
        m_focusDirty = true;
    }
}

void Module::NameChanged(Node& node)
{
    if (AtkObject* object = Find(&node); object && Live())
        g_object_notify(G_OBJECT(object), "accessible-name");
}

void Module::TextChanged(Node& node, const std::string& before, Span replaced)
{
    AtkObject* object = Find(&node);
    if (!object || !Live())
        return;
    // What the player did: a selection typed over is removed whole, then the typed text comes.
    Utf8Text was(before), now(node.Text());
    TextChange change = replaced.Empty()
        ? Difference(was, now)
        : Replacement(was, now, was.CharacterAt(replaced.from), was.CharacterAt(replaced.to));
    if (change.removed > 0)
        g_signal_emit_by_name(
            object, "text-remove", change.at, change.removed, change.removedText.c_str());
    if (change.inserted > 0)
        g_signal_emit_by_name(
            object, "text-insert", change.at, change.inserted, change.insertedText.c_str());
    // A label's name is its text.
    if (node.GetRole() != Role::Entry)
        g_object_notify(G_OBJECT(object), "accessible-name");
}

void Module::StatesChanged(Node& node, unsigned flipped)
{
    if (AtkObject* object = Find(&node); object && Live())
        NotifyStates(object, flipped, node.States());
}

void Module::CaretMoved(Node& node, bool selection)
{
    if (!Find(&node))
        return;
    AddOnce(m_carets, &node);
    if (selection)
        AddOnce(m_selections, &node);
}

void Module::BoundsChanged(Node& node)
{
    AtkObject* object = Find(&node);
    if (!object || !Live())
        return;
    Rect r = node.Bounds();
    AtkRectangle rect { r.x, r.y, r.width, r.height };
    g_signal_emit_by_name(object, "bounds-changed", &rect);
}

// The last news of a window before the module sends is what the window shows.
void Module::Announce(Node& window, const std::string& text)
{
    if (!Live() || text.empty())
        return;
    for (auto& [known, news] : m_announcements)
        if (known == &window) {
            news = text;
            return;
        }
    m_announcements.emplace_back(&window, text);
}

// --- Sent once the current event is handled ----------------------------------------------

void Module::Flush()
{
    if (!Live())
        return;
    if (m_focusDirty || m_replay)
        UpdateFocus();
    // Carets after focus: a screen reader hears the field before where its caret is.
    for (Node* node : std::exchange(m_carets, {}))
        if (AtkObject* object = Find(node))
            g_signal_emit_by_name(
                object, "text-caret-moved", atk_text_get_caret_offset(ATK_TEXT(object)));
    for (Node* node : std::exchange(m_selections, {}))
        if (AtkObject* object = Find(node))
            g_signal_emit_by_name(object, "text-selection-changed");
    // News last, once the screen reader knows where the focus is. A notification that shows is
    // what a screen reader says at once; its new name comes first, so the reader has it.
    for (auto& [window, text] : std::exchange(m_announcements, {})) {
        AtkObject* parent = ObjectFor(window);
        if (!parent)
            continue;
        AtkObject*& announcer = m_announcers[window];
        if (!announcer)
            announcer = NewAnnouncer(*this, parent);
        SetAnnouncement(announcer, BusString(text));
        g_object_notify(G_OBJECT(announcer), "accessible-name");
        atk_object_notify_state_change(announcer, ATK_STATE_SHOWING, TRUE);
    }
}

void Module::UpdateFocus()
{
    m_focusDirty = false;
    bool replay = m_replay;
    m_replay = false;
    Node* active = m_host.ActiveWindow();
    if (active != m_activeWindow || (replay && active)) {
        if (m_activeWindow && m_activeWindow != active) {
            if (AtkObject* old = Find(m_activeWindow)) {
                atk_object_notify_state_change(old, ATK_STATE_ACTIVE, FALSE);
                g_signal_emit_by_name(old, "deactivate");
            }
        }
        m_activeWindow = active;
        if (AtkObject* now = ObjectFor(active)) {
            atk_object_notify_state_change(now, ATK_STATE_ACTIVE, TRUE);
            g_signal_emit_by_name(now, "activate");
        }
        replay = true; // a new window means the focus is news too
    }
    Node* focus = m_host.Focus();
    if (focus == m_focus && !(replay && focus))
        return;
    if (m_focus && m_focus != focus) {
        if (AtkObject* old = Find(m_focus))
            atk_object_notify_state_change(old, ATK_STATE_FOCUSED, FALSE);
    }
    m_focus = focus;
    if (AtkObject* now = ObjectFor(focus)) {
        atk_object_notify_state_change(now, ATK_STATE_FOCUSED, TRUE);
        atk_focus_tracker_notify(now);
    }
}

void Module::Stop()
{
    if (m_stopped)
        return;
    m_joining.Cancel();
    Leave();
    m_stopped = true;
}

} // namespace accessibility

// The layer looks this up after dlopen.
extern "C" __attribute__((visibility("default"))) accessibility::Sink* quillark_accessibility_start(
    accessibility::Host& host, int version)
{
    if (version != accessibility::kVersion || accessibility::g_module)
        return nullptr;
    // Lives as long as the program: ATK's toolkit functions point into it.
    auto* module = new accessibility::Module(host);
    module->Rejoin();
    return module;
}
