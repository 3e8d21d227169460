// The session bus's client on any bytes from the bus, after its authentication, in pieces of any
// size: it must neither crash nor hang, keep what it believes within its bounds, and say nothing
// that is not a well-formed call. The first byte sets the size of the pieces.
#include "backends/x11/dbus_wire.h"
#include "backends/x11/session_bus.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

[[noreturn]] void Fault(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// What the client sent must be whole calls, one after another.
void CheckOutput(std::string out)
{
    if (out.rfind("BEGIN\r\n", 0) == 0)
        out.erase(0, 7);
    while (!out.empty()) {
        const std::size_t length = dbus::MessageLength(out);
        dbus::Message message;
        if (length == 0 || length > out.size()
            || !dbus::ReadMessage(std::string_view(out).substr(0, length), message)
            || message.kind != dbus::Kind::Call)
            Fault("the client sent what is no call");
        out.erase(0, length);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t piece = 1 + data[0] % 64 * 97;
    std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    auto now = x11::SessionBusClient::Clock::time_point {};
    x11::SessionBusClient client(1000, now);
    client.TakeOutput();
    if (!client.Received("OK 0123456789abcdef0123456789abcdef\r\n", now))
        Fault("the bus's OK was refused");
    CheckOutput(client.TakeOutput());
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        if (!client.Received(bytes.substr(at, piece), now))
            break;
        if (at % 3 == 0)
            client.AskAddress(now);
        CheckOutput(client.TakeOutput());
        if (client.Current().busAddress.size() > x11::SessionBusClient::kMaxAddress)
            Fault("an address beyond the bound");
    }
    // On its own too: the reader of one message on exactly its bytes.
    dbus::Message message;
    if (dbus::MessageLength(bytes) == bytes.size())
        dbus::ReadMessage(bytes, message);
    return 0;
}
