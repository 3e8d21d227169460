// The accessibility module: ATK objects for the layer's nodes, the AT-SPI bridge, and GLib's
// main context run from the layer's event loop.
#pragma once

#include "accessibility/connection.h"
#include "accessibility/contract.h"
#include "accessibility/guard.h"

#include <atk/atk.h>
#include <glib.h>

#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace accessibility {

class Module final : public Sink {
public:
    explicit Module(Host& host);
    ~Module() override;

    // For the ATK objects.
    Host& GetHost() const { return m_host; }
    AtkObject* Root() const { return m_root; }
    // The object for a node, made on first use; owned by the module until the node goes.
    AtkObject* ObjectFor(Node* node);
    // Runs work on the object's node from the layer's loop, unless the node went meanwhile.
    void Request(AtkObject* object, std::function<void(Node&)> work);
    const std::string& ApplicationName() const { return m_applicationName; }

    // For the toolkit functions of ATK (AtkUtil).
    guint AddListener(GSignalEmissionHook hook, const char* eventType);
    void RemoveListener(guint id);
    guint AddKeySnooper(AtkKeySnoopFunc snooper, gpointer data);
    void RemoveKeySnooper(guint id);

    // How many times the bridge is started at most in the program's life.
    static constexpr int kBridgeStarts = 64;
    // How long a key waits for the screen reader to say whether it keeps it.
    static constexpr gint64 kKeyDeadlineMs = 200;

    // Sink
    void Pump() override;
    bool Key(const KeyEvent& key) override;
    void Shown(Node& node) override;
    void Gone(Node& node) override;
    void NameChanged(Node& node) override;
    void TextChanged(Node& node, const std::string& before, Span replaced) override;
    void StatesChanged(Node& node, unsigned flipped) override;
    void CaretMoved(Node& node, bool selection) override;
    void BoundsChanged(Node& node) override;
    void FocusMoved() override { m_focusDirty = true; }
    void Announce(Node& window, const std::string& text) override;
    void Rejoin() override;
    void Stop() override;

private:
    // On the bus, and not stopped: only then are objects made and signals sent.
    bool Live() const { return m_joined && !m_stopped; }
    // Moves onto a bus just joined: leaves the one it is on, then starts the bridge there.
    bool Moves(DBusConnection* joined);
    void Adopt(DBusConnection* bus, const std::string& address);
    // Stops the bridge and drops every object it knew: their paths were the old bus's.
    void Leave();
    void StopWatching();
    void DropObjects();
    AtkObject* Find(Node* node) const;
    AtkObject* ParentObject(Node& node);
    void RunMainContext();
    // What wakes the module besides GLib's descriptors and timer: nothing more, the bus taking
    // more output (and only that), or the next pass of the host's loop.
    enum class Wake { Fds, Writable, Soon };
    void WatchFds(const std::vector<GPollFD>& fds, int timeout, Wake wake);
    void Flush();
    void UpdateFocus();
    void Forget(Node& node);

    Host& m_host;
    std::string m_applicationName;
    AtkObject* m_root = nullptr;
    std::unordered_map<Node*, AtkObject*> m_objects;
    bool m_joined = false;
    DBusConnection* m_bus = nullptr; // the module's reference to the bus it is on
    std::string m_busAddress;
    Joining m_joining; // the bus it moves to
    int m_bridgeStarts = 0;
    bool m_stopped = false;
    bool m_rejoin = false; // asked while pumping: done when the pump ends
    BusGuard m_guard;

    // The main context's sources as the host watches them.
    std::map<int, std::pair<bool, bool>> m_watched;
    std::vector<GPollFD> m_fds;
    int m_timeout = -1; // GLib's next timeout when it was last asked, in ms
    bool m_pumping = false;
    bool m_requested = false; // work was handed to the host during this pump

    // What the screen reader was last told.
    Node* m_activeWindow = nullptr;
    Node* m_focus = nullptr;
    bool m_focusDirty = true;
    bool m_replay = false;
    std::vector<Node*> m_carets;
    std::vector<Node*> m_selections;
    std::vector<std::pair<Node*, std::string>> m_announcements; // window, text
    std::unordered_map<Node*, AtkObject*> m_announcers; // per window, made on first use

    struct Listener {
        guint signal;
        gulong hook;
    };
    std::map<guint, Listener> m_listeners;
    struct Snooper {
        AtkKeySnoopFunc function;
        gpointer data;
    };
    std::map<guint, Snooper> m_snoopers; // the bridge's: it wants keys while one is there
    bool m_keysAnswered = true; // the listeners answered the last key in time
    guint m_nextId = 1;
};

// The ATK object types (objects.cpp).
AtkObject* NewRootObject(Module& module);
AtkObject* NewObject(Module& module, Node& node, AtkObject* parent);
// A window's news as a screen reader takes it: a notification of the window that is none of
// its children, named by the news.
AtkObject* NewAnnouncer(Module& module, AtkObject* window);
void SetAnnouncement(AtkObject* announcer, const std::string& text);
// Tells the bridge that the states in `flipped` changed; `states` holds them as they are now.
void NotifyStates(AtkObject* object, unsigned flipped, unsigned states);
Node* NodeOf(AtkObject* object); // null for the root and for an object whose node went
void Orphan(AtkObject* object); // its node went: from now on it only says it is defunct

} // namespace accessibility
