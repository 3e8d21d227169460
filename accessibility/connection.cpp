// Joining an accessibility bus while the event loop goes on.
//
// The address comes from the root window, which any X client may write, so the module takes
// only what the bus launcher publishes: a Unix socket by path or abstract name. Others would
// have libdbus run programs (unixexec, autolaunch) or reach other hosts (tcp).
//
// libdbus connects a Unix socket with a blocking connect(), which waits for good on a listener
// whose queue is full, and authenticates inside the first call that waits for an answer, with
// no time limit (libatspi's atspi_get_a11y_bus registers with Hello so; a socket that takes the
// connection and never speaks holds the program there for good). So the module connects the
// socket itself without blocking, hands it to a libdbus connection in place of the one libdbus
// made to a listener of the module's own (which takes it at once), and sends Hello as a call
// whose answer comes through GLib's main context. Until the bus has answered, nothing uses the
// connection; the deadline ends the attempt.
#include "accessibility/connection.h"

#include <atspi/atspi.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <optional>

namespace accessibility {

namespace {

    DBusConnection* g_offered = nullptr;

    struct Target {
        sockaddr_un address {};
        socklen_t length = 0;
        std::string guid; // of the bus, when the address names it
    };

    // The first entry of the address that names a Unix socket by path or abstract name.
    std::optional<Target> UnixSocketOf(const std::string& address)
    {
        DBusAddressEntry** entries = nullptr;
        int count = 0;
        if (!dbus_parse_address(address.c_str(), &entries, &count, nullptr))
            return std::nullopt;
        std::optional<Target> found;
        for (int i = 0; i < count && !found; ++i) {
            if (std::strcmp(dbus_address_entry_get_method(entries[i]), "unix") != 0)
                continue;
            const char* path = dbus_address_entry_get_value(entries[i], "path");
            const char* abstract = dbus_address_entry_get_value(entries[i], "abstract");
            const char* name = path ? path : abstract;
            if (!name || (path && abstract))
                continue;
            Target target;
            target.address.sun_family = AF_UNIX;
            const size_t offset = abstract ? 1 : 0; // an abstract name starts with a NUL
            const size_t length = std::strlen(name);
            if (length == 0
                || offset + length + (abstract ? 0 : 1) > sizeof target.address.sun_path)
                continue;
            std::memcpy(target.address.sun_path + offset, name, length);
            target.length
                = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + length);
            if (const char* guid = dbus_address_entry_get_value(entries[i], "guid"))
                target.guid = guid;
            found = target;
        }
        dbus_address_entries_free(entries);
        return found;
    }

    // A socket connected to the target without waiting: a listener whose queue is full refuses.
    int ConnectNow(const Target& target)
    {
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return -1;
        if (connect(fd, reinterpret_cast<const sockaddr*>(&target.address), target.length) != 0) {
            close(fd);
            return -1;
        }
        return fd;
    }

    // A libdbus connection (not yet authenticated) over the socket given: libdbus connects to a
    // listener of the module's own, which takes the connection at once, and the socket then
    // takes that connection's place. libdbus has sent nothing by then.
    DBusConnection* ConnectionOver(int socketFd, const std::string& guid)
    {
        int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listener < 0)
            return nullptr;
        sockaddr_un own {};
        own.sun_family = AF_UNIX;
        socklen_t length = sizeof own.sun_family; // the kernel picks a free abstract name
        DBusConnection* connection = nullptr;
        if (bind(listener, reinterpret_cast<sockaddr*>(&own), length) == 0
            && listen(listener, 1) == 0
            && (length = sizeof own,
                getsockname(listener, reinterpret_cast<sockaddr*>(&own), &length) == 0)
            && length > offsetof(sockaddr_un, sun_path) + 1) {
            std::string name(own.sun_path + 1, length - offsetof(sockaddr_un, sun_path) - 1);
            char* escaped = dbus_address_escape_value(name.c_str());
            std::string address = std::string("unix:abstract=") + (escaped ? escaped : "");
            dbus_free(escaped);
            if (!guid.empty())
                address += ",guid=" + guid; // libdbus checks the bus's own against it
            connection = dbus_connection_open_private(address.c_str(), nullptr);
        }
        close(listener);
        int fd = -1;
        if (connection
            && !(dbus_connection_get_socket(connection, &fd)
                && dup3(socketFd, fd, O_CLOEXEC) == fd)) {
            dbus_connection_close(connection);
            dbus_connection_unref(connection);
            connection = nullptr;
        }
        return connection;
    }

} // namespace

bool Joining::Start(const std::string& address)
{
    Cancel();
    m_address = address;
    std::optional<Target> target = UnixSocketOf(address);
    int fd = target ? ConnectNow(*target) : -1;
    if (fd < 0) {
        m_state = State::Failed;
        return false;
    }
    m_connection = ConnectionOver(fd, target->guid);
    close(fd);
    DBusMessage* hello = m_connection ? dbus_message_new_method_call(
                             DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "Hello")
                                      : nullptr;
    if (hello) {
        atspi_dbus_connection_setup_with_g_main(m_connection, nullptr);
        if (dbus_connection_send_with_reply(
                m_connection, hello, &m_hello, static_cast<int>(kDeadlineMs))
            && m_hello)
            dbus_pending_call_set_notify(m_hello, Registered, this, nullptr);
        dbus_message_unref(hello);
    }
    if (!m_hello) {
        Cancel();
        m_state = State::Failed;
        return false;
    }
    m_deadline = g_timeout_add(kDeadlineMs, TimedOut, this);
    m_state = State::Waiting;
    return true;
}

void Joining::Registered(DBusPendingCall* call, void* data)
{
    auto* joining = static_cast<Joining*>(data);
    DBusMessage* reply = dbus_pending_call_steal_reply(call);
    const char* name = nullptr;
    const bool registered = reply && dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_METHOD_RETURN
        && dbus_message_get_args(reply, nullptr, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID)
        && dbus_bus_set_unique_name(joining->m_connection, name);
    if (reply)
        dbus_message_unref(reply);
    if (call == joining->m_hello) {
        dbus_pending_call_unref(joining->m_hello);
        joining->m_hello = nullptr;
    }
    if (joining->m_deadline) {
        g_source_remove(joining->m_deadline);
        joining->m_deadline = 0;
    }
    joining->m_state = registered ? State::Joined : State::Failed;
}

gboolean Joining::TimedOut(gpointer data)
{
    auto* joining = static_cast<Joining*>(data);
    joining->m_deadline = 0;
    joining->m_state = State::Failed;
    return G_SOURCE_REMOVE;
}

void Joining::Cancel()
{
    if (m_hello) {
        dbus_pending_call_cancel(m_hello);
        dbus_pending_call_unref(m_hello);
        m_hello = nullptr;
    }
    if (m_deadline) {
        g_source_remove(m_deadline);
        m_deadline = 0;
    }
    if (m_connection) {
        dbus_connection_close(m_connection);
        dbus_connection_unref(m_connection);
        m_connection = nullptr;
    }
    m_state = State::Idle;
}

DBusConnection* Joining::TakeJoined()
{
    if (m_state != State::Joined)
        return nullptr;
    m_state = State::Idle;
    DBusConnection* joined = m_connection;
    m_connection = nullptr;
    return joined;
}

void OfferToBridge(DBusConnection* bus) { g_offered = bus; }

} // namespace accessibility

// The bridge (libatk-bridge 2.46) asks libatspi for its connection to the accessibility bus
// through this function, which in libatspi connects and registers, waiting for the bus without
// a time limit. The module's definition comes first for the libraries it loads (they resolve
// their symbols in the module's own scope, and the module comes first in it), so the bridge is
// handed the connection the module joined.
extern "C" __attribute__((visibility("default"))) DBusConnection* atspi_get_a11y_bus(void)
{
    return accessibility::g_offered;
}
