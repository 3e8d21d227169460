// What the module keeps between the bridge and its clients on the accessibility bus: calls the
// bridge would trip over, signals from senders that have no say, messages too large to read,
// connections it could not bound, and the answers a client leaves unread.
#pragma once

#include <dbus/dbus.h>

#include <string>

namespace accessibility {

class BusGuard {
public:
    BusGuard() = default;
    BusGuard(const BusGuard&) = delete;
    BusGuard& operator=(const BusGuard&) = delete;

    // Guards a connection to the accessibility bus, before the bridge starts on it, so that the
    // guard sees every message first.
    bool Start(DBusConnection* bus);
    void Stop();

    // Too much waits to be sent: the bus, or a client behind it, does not keep up. Sends what
    // the connection takes at once; while this holds, the module reads no more calls and keys
    // go straight to the controls.
    bool Jammed();
    // The connection closed: the bus went away.
    bool Lost() const;
    // The connection's socket, or -1.
    int Fd() const;

    // How much may wait to be sent, and how much of what clients sent may wait to be handled.
    static constexpr long kOutgoingBound = 1L << 20;
    static constexpr long kIncomingBound = 1L << 20;
    // The largest message the module reads; a larger one closes the connection as it arrives,
    // before any of it is parsed, and the module joins the bus again.
    static constexpr long kMessageBound = 1L << 20;

private:
    static DBusHandlerResult Filter(DBusConnection* bus, DBusMessage* message, void* guard);
    static void RegistryFound(DBusPendingCall* call, void* guard);
    bool Rightful(DBusMessage* signal);

    DBusConnection* m_bus = nullptr;
    DBusPendingCall* m_asking = nullptr; // for the registry's owner
    std::string m_registry; // the registry's unique name, once known
};

} // namespace accessibility
