// What the module keeps between the bridge and its clients on the accessibility bus.
//
// The bridge (libatk-bridge 2.46, as GTK's) trusts what it is sent:
// - It reads a property's new value without looking at its type: a Properties.Set whose value
//   is not the variant the property holds makes it recurse into what is not a container, and
//   libdbus dereferences a null pointer (a missing value aborts); a variant of another type is
//   copied over a 4-byte variable.
// - Socket.Embedded, meant for a plug, works on any object and replaces the extents functions
//   of its whole type with calls to the "parent" it names, which wait 25 s each for an answer
//   (or abort in libdbus when the name is no bus name).
// - It takes the registry's signals and the bus's NameOwnerChanged from whoever sends them: each
//   forged EventListenerRegistered is a listener kept for good, each forged pair of owner
//   changes registers the application once more.
// So a call the bridge offers is let through only with the arguments its interface declares,
// Socket calls are refused (no object here is a plug), and a signal only from its rightful
// sender. The bridge also offers each client a connection of its own (GetApplicationBusAddress),
// where replies to a client that does not read pile up without bound and out of this module's
// reach; the module answers with no address, as the bridge itself does in a program that is
// also a client, so every client goes through the bus. No message larger than kMessageBound is
// read at all.
#include "accessibility/guard.h"

#include <cstring>
#include <string_view>

namespace accessibility {

namespace {

    constexpr const char* kApplication = "org.a11y.atspi.Application";
    constexpr const char* kRegistry = "org.a11y.atspi.Registry";
    constexpr std::string_view kBridgeInterfaces = "org.a11y.atspi.";

    // The calls the bridge answers for the objects the module makes, with the arguments each
    // takes, as AT-SPI 2 declares them.
    struct Call {
        const char* interface;
        const char* member;
        const char* signature;
    };
    constexpr Call kCalls[] = {
        { "org.a11y.atspi.Accessible", "GetChildAtIndex", "i" },
        { "org.a11y.atspi.Accessible", "GetChildren", "" },
        { "org.a11y.atspi.Accessible", "GetIndexInParent", "" },
        { "org.a11y.atspi.Accessible", "GetRelationSet", "" },
        { "org.a11y.atspi.Accessible", "GetRole", "" },
        { "org.a11y.atspi.Accessible", "GetRoleName", "" },
        { "org.a11y.atspi.Accessible", "GetLocalizedRoleName", "" },
        { "org.a11y.atspi.Accessible", "GetState", "" },
        { "org.a11y.atspi.Accessible", "GetAttributes", "" },
        { "org.a11y.atspi.Accessible", "GetApplication", "" },
        { "org.a11y.atspi.Accessible", "GetInterfaces", "" },
        { "org.a11y.atspi.Action", "GetDescription", "i" },
        { "org.a11y.atspi.Action", "GetName", "i" },
        { "org.a11y.atspi.Action", "GetLocalizedName", "i" },
        { "org.a11y.atspi.Action", "GetKeyBinding", "i" },
        { "org.a11y.atspi.Action", "GetActions", "" },
        { "org.a11y.atspi.Action", "DoAction", "i" },
        { kApplication, "GetLocale", "u" },
        { "org.a11y.atspi.Cache", "GetItems", "" },
        { "org.a11y.atspi.Collection", "GetMatches", "(aiia{ss}iaiiasib)uib" },
        { "org.a11y.atspi.Collection", "GetMatchesTo", "o(aiia{ss}iaiiasib)uubib" },
        { "org.a11y.atspi.Collection", "GetMatchesFrom", "o(aiia{ss}iaiiasib)uuib" },
        { "org.a11y.atspi.Collection", "GetActiveDescendant", "" },
        { "org.a11y.atspi.Component", "Contains", "iiu" },
        { "org.a11y.atspi.Component", "GetAccessibleAtPoint", "iiu" },
        { "org.a11y.atspi.Component", "GetExtents", "u" },
        { "org.a11y.atspi.Component", "GetPosition", "u" },
        { "org.a11y.atspi.Component", "GetSize", "" },
        { "org.a11y.atspi.Component", "GetLayer", "" },
        { "org.a11y.atspi.Component", "GetMDIZOrder", "" },
        { "org.a11y.atspi.Component", "GrabFocus", "" },
        { "org.a11y.atspi.Component", "GetAlpha", "" },
        { "org.a11y.atspi.Component", "SetExtents", "iiiiu" },
        { "org.a11y.atspi.Component", "SetPosition", "iiu" },
        { "org.a11y.atspi.Component", "SetSize", "ii" },
        { "org.a11y.atspi.Component", "ScrollTo", "u" },
        { "org.a11y.atspi.Component", "ScrollToPoint", "uii" },
        { "org.a11y.atspi.EditableText", "SetTextContents", "s" },
        { "org.a11y.atspi.EditableText", "InsertText", "isi" },
        { "org.a11y.atspi.EditableText", "CopyText", "ii" },
        { "org.a11y.atspi.EditableText", "CutText", "ii" },
        { "org.a11y.atspi.EditableText", "DeleteText", "ii" },
        { "org.a11y.atspi.EditableText", "PasteText", "i" },
        { "org.a11y.atspi.Image", "GetImageExtents", "u" },
        { "org.a11y.atspi.Image", "GetImagePosition", "u" },
        { "org.a11y.atspi.Image", "GetImageSize", "" },
        { "org.a11y.atspi.Text", "GetStringAtOffset", "iu" },
        { "org.a11y.atspi.Text", "GetText", "ii" },
        { "org.a11y.atspi.Text", "SetCaretOffset", "i" },
        { "org.a11y.atspi.Text", "GetTextBeforeOffset", "iu" },
        { "org.a11y.atspi.Text", "GetTextAtOffset", "iu" },
        { "org.a11y.atspi.Text", "GetTextAfterOffset", "iu" },
        { "org.a11y.atspi.Text", "GetCharacterAtOffset", "i" },
        { "org.a11y.atspi.Text", "GetAttributeValue", "is" },
        { "org.a11y.atspi.Text", "GetAttributes", "i" },
        { "org.a11y.atspi.Text", "GetDefaultAttributes", "" },
        { "org.a11y.atspi.Text", "GetCharacterExtents", "iu" },
        { "org.a11y.atspi.Text", "GetOffsetAtPoint", "iiu" },
        { "org.a11y.atspi.Text", "GetNSelections", "" },
        { "org.a11y.atspi.Text", "GetSelection", "i" },
        { "org.a11y.atspi.Text", "AddSelection", "ii" },
        { "org.a11y.atspi.Text", "RemoveSelection", "i" },
        { "org.a11y.atspi.Text", "SetSelection", "iii" },
        { "org.a11y.atspi.Text", "GetRangeExtents", "iiu" },
        { "org.a11y.atspi.Text", "GetBoundedRanges", "iiiiuuu" },
        { "org.a11y.atspi.Text", "GetAttributeRun", "ib" },
        { "org.a11y.atspi.Text", "GetDefaultAttributeSet", "" },
        { "org.a11y.atspi.Text", "ScrollSubstringTo", "iiu" },
        { "org.a11y.atspi.Text", "ScrollSubstringToPoint", "iiuii" },
        { DBUS_INTERFACE_PROPERTIES, "Get", "ss" },
        { DBUS_INTERFACE_PROPERTIES, "GetAll", "s" },
        { DBUS_INTERFACE_PROPERTIES, "Set", "ssv" },
        { DBUS_INTERFACE_INTROSPECTABLE, "Introspect", "" },
    };

    // The properties the bridge lets a client set, and the type each holds.
    struct Settable {
        const char* interface;
        const char* property;
        int type;
    };
    constexpr Settable kSettable[] = {
        { kApplication, "Id", DBUS_TYPE_INT32 },
        { "org.a11y.atspi.Value", "CurrentValue", DBUS_TYPE_DOUBLE },
    };

    // A Set the bridge can take: interface, property and a variant holding the property's type.
    // The signature is known to be "ssv".
    bool WellFormedSet(DBusMessage* message)
    {
        DBusMessageIter iter;
        dbus_message_iter_init(message, &iter);
        const char* interface = nullptr;
        const char* property = nullptr;
        dbus_message_iter_get_basic(&iter, &interface);
        dbus_message_iter_next(&iter);
        dbus_message_iter_get_basic(&iter, &property);
        dbus_message_iter_next(&iter);
        DBusMessageIter value;
        dbus_message_iter_recurse(&iter, &value);
        for (const Settable& settable : kSettable)
            if (std::strcmp(interface, settable.interface) == 0
                && std::strcmp(property, settable.property) == 0)
                return dbus_message_iter_get_arg_type(&value) == settable.type;
        return true; // the bridge refuses the rest itself
    }

    DBusHandlerResult Answer(DBusConnection* connection, DBusMessage* call, DBusMessage* answer)
    {
        if (answer) {
            if (!dbus_message_get_no_reply(call))
                dbus_connection_send(connection, answer, nullptr);
            dbus_message_unref(answer);
        }
        return DBUS_HANDLER_RESULT_HANDLED;
    }

    DBusHandlerResult Refuse(
        DBusConnection* connection, DBusMessage* call, const char* error, const char* why)
    {
        return Answer(connection, call, dbus_message_new_error(call, error, why));
    }

    // What becomes of a method call: let through to the bridge, answered or refused here.
    DBusHandlerResult FilterCall(DBusConnection* connection, DBusMessage* message)
    {
        const char* interface = dbus_message_get_interface(message);
        const char* member = dbus_message_get_member(message);
        if (!interface) // the bridge looks a call up by its interface
            return Refuse(
                connection, message, DBUS_ERROR_UNKNOWN_METHOD, "A call names its interface");
        if (std::strcmp(interface, kApplication) == 0
            && std::strcmp(member, "GetApplicationBusAddress") == 0) {
            DBusMessage* answer = dbus_message_new_method_return(message);
            const char* none = "";
            if (answer)
                dbus_message_append_args(answer, DBUS_TYPE_STRING, &none, DBUS_TYPE_INVALID);
            return Answer(connection, message, answer);
        }
        const bool bridge
            = std::string_view(interface).substr(0, kBridgeInterfaces.size()) == kBridgeInterfaces
            || std::strcmp(interface, DBUS_INTERFACE_PROPERTIES) == 0
            || std::strcmp(interface, DBUS_INTERFACE_INTROSPECTABLE) == 0;
        if (!bridge)
            return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
        for (const Call& call : kCalls) {
            if (std::strcmp(interface, call.interface) != 0
                || std::strcmp(member, call.member) != 0)
                continue;
            if (!dbus_message_has_signature(message, call.signature))
                return Refuse(connection, message, DBUS_ERROR_INVALID_ARGS,
                    "The call's arguments are not those its interface declares");
            if (call.interface == std::string_view(DBUS_INTERFACE_PROPERTIES)
                && std::strcmp(member, "Set") == 0 && !WellFormedSet(message))
                return Refuse(connection, message, DBUS_ERROR_INVALID_ARGS,
                    "Set takes the interface, the property and its value as a variant of the "
                    "property's type");
            return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
        }
        return Refuse(connection, message, DBUS_ERROR_UNKNOWN_METHOD, "No such call here");
    }

} // namespace

bool BusGuard::Start(DBusConnection* bus)
{
    Stop();
    if (!bus || !dbus_connection_add_filter(bus, Filter, this, nullptr))
        return false;
    m_bus = bus;
    dbus_connection_set_max_received_size(m_bus, kIncomingBound);
    dbus_connection_set_max_message_size(m_bus, kMessageBound);
    // Who the registry is, asked of the bus; later changes come as the bus's NameOwnerChanged,
    // which the bridge listens to. The answer comes before any of the registry's signals that
    // the bridge's rules bring, since the bridge sends its rules after this call.
    DBusMessage* ask = dbus_message_new_method_call(
        DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "GetNameOwner");
    const char* registry = kRegistry;
    if (ask && dbus_message_append_args(ask, DBUS_TYPE_STRING, &registry, DBUS_TYPE_INVALID)
        && dbus_connection_send_with_reply(m_bus, ask, &m_asking, DBUS_TIMEOUT_USE_DEFAULT)
        && m_asking)
        dbus_pending_call_set_notify(m_asking, RegistryFound, this, nullptr);
    if (ask)
        dbus_message_unref(ask);
    return true;
}

void BusGuard::Stop()
{
    if (m_asking) {
        dbus_pending_call_cancel(m_asking);
        dbus_pending_call_unref(m_asking);
        m_asking = nullptr;
    }
    if (m_bus)
        dbus_connection_remove_filter(m_bus, Filter, this);
    m_bus = nullptr;
    m_registry.clear();
}

void BusGuard::RegistryFound(DBusPendingCall* call, void* data)
{
    auto* guard = static_cast<BusGuard*>(data);
    if (DBusMessage* reply = dbus_pending_call_steal_reply(call)) {
        const char* owner = nullptr;
        if (dbus_message_get_args(reply, nullptr, DBUS_TYPE_STRING, &owner, DBUS_TYPE_INVALID))
            guard->m_registry = owner;
        dbus_message_unref(reply);
    }
    if (call == guard->m_asking) {
        dbus_pending_call_unref(guard->m_asking);
        guard->m_asking = nullptr;
    }
}

// A signal the bridge acts on comes from the bus itself or from the registry, whose owner the
// bus tells.
bool BusGuard::Rightful(DBusMessage* signal)
{
    const char* interface = dbus_message_get_interface(signal);
    if (!interface)
        return true;
    if (std::strcmp(interface, DBUS_INTERFACE_DBUS) == 0) {
        if (!dbus_message_has_sender(signal, DBUS_SERVICE_DBUS))
            return false;
        const char *name = nullptr, *before = nullptr, *after = nullptr;
        if (dbus_message_is_signal(signal, DBUS_INTERFACE_DBUS, "NameOwnerChanged")
            && dbus_message_get_args(signal, nullptr, DBUS_TYPE_STRING, &name, DBUS_TYPE_STRING,
                &before, DBUS_TYPE_STRING, &after, DBUS_TYPE_INVALID)
            && std::strcmp(name, kRegistry) == 0)
            m_registry = after;
        return true;
    }
    if (std::strcmp(interface, kRegistry) == 0
        || std::strcmp(interface, "org.a11y.atspi.DeviceEventListener") == 0)
        return !m_registry.empty() && dbus_message_has_sender(signal, m_registry.c_str());
    return true;
}

DBusHandlerResult BusGuard::Filter(DBusConnection* connection, DBusMessage* message, void* data)
{
    auto* guard = static_cast<BusGuard*>(data);
    switch (dbus_message_get_type(message)) {
    case DBUS_MESSAGE_TYPE_METHOD_CALL:
        return FilterCall(connection, message);
    case DBUS_MESSAGE_TYPE_SIGNAL:
        return guard->Rightful(message) ? DBUS_HANDLER_RESULT_NOT_YET_HANDLED
                                        : DBUS_HANDLER_RESULT_HANDLED;
    default:
        return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    }
}

bool BusGuard::Jammed()
{
    if (!m_bus || dbus_connection_get_outgoing_size(m_bus) <= kOutgoingBound)
        return false;
    // Reads stay within kIncomingBound; nothing is dispatched.
    dbus_connection_read_write(m_bus, 0);
    return dbus_connection_get_outgoing_size(m_bus) > kOutgoingBound;
}

bool BusGuard::Lost() const { return m_bus && !dbus_connection_get_is_connected(m_bus); }

int BusGuard::Fd() const
{
    int fd = -1;
    if (!m_bus || !dbus_connection_get_unix_fd(m_bus, &fd))
        return -1;
    return fd;
}

} // namespace accessibility
