// The session bus's client in the toolkit's loop: its socket, connected without waiting, read and
// written as it is ready, and its deadlines as toolkit timeouts.
#include "backends/x11/session.h"

#include <FL/Fl.H>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

namespace x11::session {

namespace {

    using Clock = SessionBusClient::Clock;

    int g_fd = -1;
    std::unique_ptr<SessionBusClient> g_client;
    std::string g_out; // what the socket has not taken yet
    bool g_writing = false;
    bool g_tried = false; // the session is looked at once in the program's life
    std::function<void()> g_changed;
    SessionStatus g_told; // what `changed` was last told of

    void OnReadable(int, void*);
    void OnWritable(int, void*);
    void OnDeadline(void*);

    void Close()
    {
        Fl::remove_timeout(OnDeadline);
        if (g_fd >= 0) {
            Fl::remove_fd(g_fd);
            close(g_fd);
        }
        g_fd = -1;
        g_client.reset();
        g_out.clear();
        g_writing = false;
    }

    // Tells the layer once what it would read now differs from what it read.
    void Report()
    {
        const SessionStatus now = g_client ? g_client->Current() : SessionStatus {};
        if (now == g_told)
            return;
        g_told = now;
        if (g_changed)
            g_changed();
    }

    // Sends what the client has to say, and sets the next deadline; false once it failed.
    bool Move()
    {
        g_out += g_client->TakeOutput();
        while (!g_out.empty()) {
            const ssize_t sent
                = send(g_fd, g_out.data(), g_out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent > 0) {
                g_out.erase(0, static_cast<std::size_t>(sent));
            } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                break;
            } else if (sent < 0 && errno == EINTR) {
                continue;
            } else {
                return false;
            }
        }
        if (!g_out.empty() && !g_writing)
            Fl::add_fd(g_fd, FL_WRITE, OnWritable);
        else if (g_out.empty() && g_writing)
            Fl::remove_fd(g_fd, FL_WRITE);
        g_writing = !g_out.empty();

        Fl::remove_timeout(OnDeadline);
        const Clock::time_point now = Clock::now();
        Clock::time_point next;
        if (!g_client->Expire(now, next))
            return false;
        if (next != Clock::time_point::max())
            Fl::add_timeout(std::chrono::duration<double>(next - now).count(), OnDeadline);
        return true;
    }

    void MoveOrClose()
    {
        if (g_client && !Move())
            Close();
        Report();
    }

    void OnReadable(int, void*)
    {
        // A few reads at a time, so that a long message does not hold up the loop.
        char buffer[16384];
        for (int round = 0; round < 4 && g_client; ++round) {
            const ssize_t got = recv(g_fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
                break;
            if (got <= 0
                || !g_client->Received(
                    std::string_view(buffer, static_cast<std::size_t>(got)), Clock::now())) {
                Close(); // the bus went, or said what no bus says
                break;
            }
            if (static_cast<std::size_t>(got) < sizeof buffer)
                break;
        }
        MoveOrClose();
    }

    void OnWritable(int, void*) { MoveOrClose(); }
    void OnDeadline(void*) { MoveOrClose(); }

    void Connect()
    {
        std::optional<SocketName> name = SessionBusSocket(
            std::getenv("DBUS_SESSION_BUS_ADDRESS"), std::getenv("XDG_RUNTIME_DIR"));
        if (!name)
            return;
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const std::size_t offset = name->abstract ? 1 : 0; // an abstract name starts with a NUL
        std::memcpy(address.sun_path + offset, name->name.data(), name->name.size());
        const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset
            + name->name.size() + (name->abstract ? 0 : 1));
        // Never waits: a bus whose queue is full refuses at once.
        g_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (g_fd < 0)
            return;
        if (connect(g_fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
            close(g_fd);
            g_fd = -1;
            return;
        }
        g_client = std::make_unique<SessionBusClient>(getuid(), Clock::now());
        Fl::add_fd(g_fd, FL_READ, OnReadable);
        MoveOrClose();
    }

} // namespace

void Watch(std::function<void()> changed)
{
    g_changed = std::move(changed);
    if (!g_changed) {
        Close();
        return;
    }
    if (!std::exchange(g_tried, true))
        Connect();
}

SessionStatus Current() { return g_client ? g_client->Current() : SessionStatus {}; }

void AskAddress()
{
    if (!g_client)
        return;
    g_client->AskAddress(Clock::now());
    MoveOrClose();
}

} // namespace x11::session
