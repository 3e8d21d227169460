// What the module keeps between the bridge and its clients on the accessibility bus: calls the
// bridge would trip over, connections it could not bound, and the answers a client leaves
// unread.
#pragma once

#include <dbus/dbus.h>

namespace accessibility {

class BusGuard {
public:
    // Takes the bridge's connection to the accessibility bus; false when it has none.
    bool Start();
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

private:
    DBusConnection* m_bus = nullptr;
};

} // namespace accessibility
