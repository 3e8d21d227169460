// What the desktop session says of accessibility, read from the session bus without libdbus:
// org.a11y.Status (IsEnabled, ScreenReaderEnabled) of the bus launcher that owns org.a11y.Bus,
// followed as it changes, and org.a11y.Bus's GetAddress when the layer asks. A Wayland session's
// launcher names the accessibility bus nowhere else.
//
// Every byte the bus sends is another program's: any client of the session may own
// org.a11y.Bus or send the game a message. So only answers to the client's own calls count,
// from the one they were sent to; signals only from the bus (NameOwnerChanged) or from
// org.a11y.Bus's owner (PropertiesChanged); a message longer than kMaxMessage is skipped unread;
// the connection has kDeadline to authenticate and each call as long to be answered.
#pragma once

#include "backends/x11/dbus_wire.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace x11 {

struct SessionStatus {
    bool enabled = false; // the desktop's accessibility switch
    bool screenReader = false; // a screen reader runs, or is wanted
    std::string busAddress; // the accessibility bus's, once asked for and told
    bool operator==(const SessionStatus&) const = default;
};

// The client's side of the conversation, bytes in and bytes out: the platform moves them
// through the socket (session_bus.cpp), which keeps this testable without one.
class SessionBusClient {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kDeadline { 5000 };
    static constexpr std::size_t kMaxMessage = 64 * 1024;
    static constexpr std::size_t kMaxAddress = 4096;

    // Starts with the authentication as the user `uid`.
    SessionBusClient(unsigned uid, Clock::time_point now);

    // What to send now, taken.
    std::string TakeOutput();
    // Bytes the bus sent; false once the conversation is no good (close the connection: the
    // status is then all off).
    bool Received(std::string_view bytes, Clock::time_point now);
    // Calls not answered in time are given up; false when the authentication was not done in
    // time. The next time to look again, if any: `next`.
    bool Expire(Clock::time_point now, Clock::time_point& next);
    // Asks org.a11y.Bus for the address anew, when its owner is known (or once it is).
    void AskAddress(Clock::time_point now);

    const SessionStatus& Current() const { return m_status; }

private:
    enum class Call { Hello, AddMatch, GetNameOwner, GetAll, GetAddress };
    struct Pending {
        Call call;
        std::string from; // who must answer
        Clock::time_point sent;
    };

    void Send(Call call, std::string_view destination, std::string_view path,
        std::string_view interface, std::string_view member,
        std::initializer_list<std::string_view> arguments, Clock::time_point now);
    bool Line(std::string_view line, Clock::time_point now);
    void Handle(const dbus::Message& message, Clock::time_point now);
    void Answered(Call call, const dbus::Message& message, Clock::time_point now);
    void OwnerIs(const std::string& owner, Clock::time_point now);
    // The properties of org.a11y.Status in an a{sv}; false when it holds no such array.
    bool ReadProperties(
        dbus::BodyReader& body, std::optional<bool>& enabled, std::optional<bool>& screenReader);

    std::string m_out, m_in;
    bool m_authenticated = false;
    Clock::time_point m_started;
    std::size_t m_skipping = 0; // bytes of an over-long message still to drop
    std::uint32_t m_serial = 0;
    std::map<std::uint32_t, Pending> m_pending;
    std::string m_owner; // org.a11y.Bus's unique name; empty while none owns it
    bool m_ownerKnown = false;
    bool m_addressWanted = false;
    SessionStatus m_status;
};

// Where the session bus listens: DBUS_SESSION_BUS_ADDRESS's first Unix socket (by path or
// abstract name; the program connects to nothing else), else XDG_RUNTIME_DIR's "bus".
struct SocketName {
    std::string name;
    bool abstract = false;
};
std::optional<SocketName> SessionBusSocket(const char* address, const char* runtimeDir);

} // namespace x11
