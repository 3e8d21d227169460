// Joining an accessibility bus while the event loop goes on: the connection is made, its
// authentication and its registration with the bus done from GLib's main context, which the
// module runs from the host's loop, with a deadline. Nothing waits for the bus.
#pragma once

#include <dbus/dbus.h>
#include <glib.h>

#include <string>

namespace accessibility {

class Joining {
public:
    Joining() = default;
    ~Joining() { Cancel(); }
    Joining(const Joining&) = delete;
    Joining& operator=(const Joining&) = delete;

    // Starts joining the bus at `address`; false when it is no address the module takes (a
    // Unix socket of a path or an abstract name) or nothing there takes the connection.
    bool Start(const std::string& address);
    void Cancel();

    // Started, and neither registered with the bus nor failed yet.
    bool Waiting() const { return m_state == State::Waiting; }
    bool Failed() const { return m_state == State::Failed; }
    // The connection, once the bus has registered it; the caller owns it from then on.
    DBusConnection* TakeJoined();
    const std::string& Address() const { return m_address; }

    // How long the bus has to authenticate and register the connection.
    static constexpr guint kDeadlineMs = 5000;

private:
    static void Registered(DBusPendingCall* call, void* joining);
    static gboolean TimedOut(gpointer joining);

    enum class State { Idle, Waiting, Joined, Failed };
    State m_state = State::Idle;
    std::string m_address;
    DBusConnection* m_connection = nullptr;
    DBusPendingCall* m_hello = nullptr;
    guint m_deadline = 0;
};

// The connection the bridge is given when it asks libatspi for the accessibility bus: the one
// the module joined, or none.
void OfferToBridge(DBusConnection* bus);

} // namespace accessibility
