// What the desktop session says of accessibility, from the session bus.
#include "backends/x11/session_bus.h"

#include <sys/un.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace x11 {

namespace {

    // Works out where the session bus listens, then speaks the client's side of D-Bus on byte
    // buffers alone. Received() gathers input in m_in, has Line() check the authentication reply,
    // then cuts off whole messages for Handle(), which passes replies to Answered() and reads
    // signals itself. Either may reach OwnerIs(), which resets m_status and asks a new launcher
    // afresh. Requests go through Send(), which queues bytes in m_out and notes the call in
    // m_pending; the caller must send what TakeOutput() gives and call Expire() so that unanswered
    // calls end.
    constexpr const char* kBusName = "org.freedesktop.DBus";
    constexpr const char* kBusPath = "/org/freedesktop/DBus";
    constexpr const char* kLauncher = "org.a11y.Bus";
    constexpr const char* kLauncherPath = "/org/a11y/bus";
    constexpr const char* kStatus = "org.a11y.Status";
    constexpr const char* kProperties = "org.freedesktop.DBus.Properties";

    // Gives 0 to 15, or -1 for a character that is no hex digit, so callers test the sign: 'b'
    // gives 1 + 10 = 11.
    int HexDigit(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    bool IsHex(std::string_view text)
    {
        return std::all_of(text.begin(), text.end(), [](char c) { return HexDigit(c) >= 0; });
    }

    // An address's value with its %XX escapes undone; nothing when one is broken.
    std::optional<std::string> Unescaped(std::string_view value)
    {
        std::string out;
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (value[i] != '%') {
                out += value[i];
                continue;
            }
            // Both digits must lie inside the value: in "a%4" the escape starts at 1, and 1 + 2 is
            // not below 3, so it counts as broken. "%2f" gives 2 * 16 + 15 = 47, a slash.
            const int high = i + 2 < value.size() ? HexDigit(value[i + 1]) : -1;
            const int low = high >= 0 ? HexDigit(value[i + 2]) : -1;
            if (low < 0)
                return std::nullopt;
            out += static_cast<char>(high * 16 + low);
            i += 2;
        }
        return out;
    }

} // namespace

std::optional<SocketName> SessionBusSocket(const char* address, const char* runtimeDir)
{
    // One byte of sun_path is kept back for the NUL that ends a path or opens an abstract name; on
    // Linux that leaves 107 of 108.
    constexpr std::size_t kRoom = sizeof(sockaddr_un::sun_path) - 1;
    if (address && *address) {
        std::string_view rest = address;
        while (!rest.empty()) {
            const std::size_t end = std::min(rest.find(';'), rest.size());
            std::string_view entry = rest.substr(0, end);
            rest.remove_prefix(std::min(end + 1, rest.size()));
            if (entry.substr(0, 5) != "unix:")
                continue;
            entry.remove_prefix(5);
            std::optional<SocketName> found;
            int names = 0;
            while (!entry.empty()) {
                const std::size_t comma = std::min(entry.find(','), entry.size());
                const std::string_view pair = entry.substr(0, comma);
                entry.remove_prefix(std::min(comma + 1, entry.size()));
                const std::size_t equals = pair.find('=');
                if (equals == std::string_view::npos)
                    continue;
                const std::string_view key = pair.substr(0, equals);
                if (key != "path" && key != "abstract")
                    continue;
                // Counted before the value is judged, so an entry with both a path and an abstract
                // name is passed over even when just one of them is usable.
                ++names;
                std::optional<std::string> value = Unescaped(pair.substr(equals + 1));
                if (value && !value->empty() && value->size() <= kRoom
                    && value->find('\0') == std::string::npos)
                    found = SocketName { *value, key == "abstract" };
            }
            if (found && names == 1)
                return found;
        }
        // An address that is set but holds no usable Unix socket ends the search; runtimeDir is
        // tried just when the address is null or empty.
        return std::nullopt;
    }
    if (runtimeDir && runtimeDir[0] == '/') {
        std::string path = std::string(runtimeDir) + "/bus";
        if (path.size() <= kRoom)
            return SocketName { path, false };
    }
    return std::nullopt;
}

// --- The conversation --------------------------------------------------------------------

SessionBusClient::SessionBusClient(unsigned uid, Clock::time_point now)
    : m_started(now)
{
    // EXTERNAL: the bus reads who the client is from the socket; the client says whom it means,
    // its user id in decimal, hex-encoded.
    std::string id = std::to_string(uid), hex;
    // User id 1000 is the text "1000", whose bytes 0x31 0x30 0x30 0x30 become "31303030".
    for (unsigned char c : id) {
        static constexpr char kDigits[] = "0123456789abcdef";
        hex += kDigits[c >> 4];
        hex += kDigits[c & 0xF];
    }
    m_out = std::string(1, '\0') + "AUTH EXTERNAL " + hex + "\r\n";
}

std::string SessionBusClient::TakeOutput() { return std::exchange(m_out, {}); }

void SessionBusClient::Send(Call call, std::string_view destination, std::string_view path,
    std::string_view interface, std::string_view member,
    std::initializer_list<std::string_view> arguments, Clock::time_point now)
{
    // Counted up before use, so the first serial is 1: D-Bus does not allow 0.
    const std::uint32_t serial = ++m_serial;
    // Launcher calls go to its unique name, and start nothing that does not run.
    const std::uint8_t flags = destination == kBusName ? 0 : dbus::kNoAutoStart;
    m_out += dbus::MethodCall(serial, destination, path, interface, member, arguments, flags);
    // The destination is kept because the reply's sender must equal it. The bus signs as
    // org.freedesktop.DBus, but other clients' messages carry their unique name, so launcher calls
    // are addressed to m_owner and not to kLauncher.
    m_pending[serial] = Pending { call, std::string(destination), now };
}

bool SessionBusClient::Received(std::string_view bytes, Clock::time_point now)
{
    m_in.append(bytes);
    if (!m_authenticated) {
        const std::size_t end = m_in.find("\r\n");
        if (end == std::string::npos)
            return m_in.size() <= 512; // no line of the authentication is that long
        const std::string line = m_in.substr(0, end);
        m_in.erase(0, end + 2);
        if (!Line(line, now))
            return false;
    }
    for (;;) {
        if (m_skipping > 0) {
            // An over-long message may arrive over many calls: with 100000 bytes to skip and 4096
            // buffered, 95904 remain and the next call goes on.
            const std::size_t dropped = std::min(m_skipping, m_in.size());
            m_in.erase(0, dropped);
            m_skipping -= dropped;
            if (m_skipping > 0)
                return true;
        }
        if (m_in.size() < dbus::kFixedHeader)
            return true;
        const std::size_t length = dbus::MessageLength(m_in);
        if (length == 0)
            return false; // no message: the stream cannot be followed any more
        // Tested before waiting for the whole message, so that a huge declared length does not
        // make m_in grow to hold it.
        if (length > kMaxMessage) {
            m_skipping = length;
            continue;
        }
        if (m_in.size() < length)
            return true;
        dbus::Message message;
        // A message that cannot be read is dropped whole; its length is known, so the next one
        // still starts at the right byte.
        if (dbus::ReadMessage(std::string_view(m_in).substr(0, length), message))
            Handle(message, now);
        m_in.erase(0, length);
    }
}

bool SessionBusClient::Line(std::string_view line, Clock::time_point now)
{
    // "OK" and the bus's id, 32 hex digits; anything else ends the conversation.
    if (line.size() != 35 || line.substr(0, 3) != "OK " || !IsHex(line.substr(3)))
        return false;
    m_authenticated = true;
    m_out += "BEGIN\r\n";
    // Hello has to be the first message on a D-Bus connection. The matches go out before
    // GetNameOwner, so that an owner change after that answer is still reported as a signal.
    Send(Call::Hello, kBusName, kBusPath, kBusName, "Hello", {}, now);
    Send(Call::AddMatch, kBusName, kBusPath, kBusName, "AddMatch",
        { "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
          "member='NameOwnerChanged',arg0='org.a11y.Bus'" },
        now);
    Send(Call::AddMatch, kBusName, kBusPath, kBusName, "AddMatch",
        { "type='signal',sender='org.a11y.Bus',path='/org/a11y/bus',"
          "interface='org.freedesktop.DBus.Properties',member='PropertiesChanged',"
          "arg0='org.a11y.Status'" },
        now);
    Send(Call::GetNameOwner, kBusName, kBusPath, kBusName, "GetNameOwner", { kLauncher }, now);
    return true;
}

void SessionBusClient::Handle(const dbus::Message& message, Clock::time_point now)
{
    using dbus::Kind;
    if (message.kind == Kind::Return || message.kind == Kind::Error) {
        auto pending = m_pending.find(message.replySerial);
        // An answer counts only from the one asked; another's, with a guessed serial, is dropped.
        if (pending == m_pending.end() || message.sender != pending->second.from)
            return;
        const Call call = pending->second.call;
        m_pending.erase(pending);
        Answered(call, message, now);
        return;
    }
    if (message.kind != Kind::Signal)
        return;
    dbus::BodyReader body(message);
    if (message.sender == kBusName && message.path == kBusPath && message.interface == kBusName
        && message.member == "NameOwnerChanged" && message.signature == "sss") {
        std::string name, before, after;
        // An empty new owner means the name was given up; otherwise it must be a unique name,
        // which starts with a colon.
        if (body.String(name) && body.String(before) && body.String(after) && name == kLauncher
            && (after.empty() || after[0] == ':'))
            OwnerIs(after, now);
        return;
    }
    if (m_ownerKnown && !m_owner.empty() && message.sender == m_owner
        && message.path == kLauncherPath && message.interface == kProperties
        && message.member == "PropertiesChanged" && message.signature == "sa{sv}as") {
        std::string interface;
        std::optional<bool> enabled, screenReader;
        if (!body.String(interface) || interface != kStatus
            || !ReadProperties(body, enabled, screenReader))
            return;
        std::size_t end = 0;
        bool invalidated = false;
        if (!body.ArrayStart(end, false))
            return;
        while (body.Before(end)) {
            std::string name;
            if (!body.String(name))
                return;
            invalidated = invalidated || name == "IsEnabled" || name == "ScreenReaderEnabled";
        }
        if (!body.At(end) || !body.AtEnd())
            return;
        // The signal need not list both properties, so an absent one keeps its value. Nothing is
        // stored until the whole body has parsed, which keeps a malformed signal from changing
        // half the status.
        m_status.enabled = enabled.value_or(m_status.enabled);
        m_status.screenReader = screenReader.value_or(m_status.screenReader);
        // An invalidated property comes without its new value, so both are fetched again.
        if (invalidated)
            Send(Call::GetAll, m_owner, kLauncherPath, kProperties, "GetAll", { kStatus }, now);
    }
}

void SessionBusClient::Answered(Call call, const dbus::Message& message, Clock::time_point now)
{
    const bool returned = message.kind == dbus::Kind::Return;
    dbus::BodyReader body(message);
    switch (call) {
    case Call::Hello:
    case Call::AddMatch:
        return;
    case Call::GetNameOwner: {
        std::string owner;
        if (returned && message.signature == "s" && body.String(owner) && !owner.empty()
            && owner[0] == ':')
            OwnerIs(owner, now);
        else if (!returned)
            OwnerIs({}, now); // none owns it (yet): its NameOwnerChanged says when one does
        return;
    }
    case Call::GetAll: {
        std::optional<bool> enabled, screenReader;
        if (returned && message.signature == "a{sv}" && ReadProperties(body, enabled, screenReader)
            && body.AtEnd()) {
            // Unlike the signal, this answer is taken as the full set: a property missing here
            // counts as off.
            m_status.enabled = enabled.value_or(false);
            m_status.screenReader = screenReader.value_or(false);
        }
        return;
    }
    case Call::GetAddress: {
        std::string address;
        if (returned && message.signature == "s" && body.String(address)
            && address.size() <= kMaxAddress)
            m_status.busAddress = address;
        return;
    }
    }
}

void SessionBusClient::OwnerIs(const std::string& owner, Clock::time_point now)
{
    // The GetNameOwner reply and a signal may name the same owner, and a repeat must not wipe the
    // status. m_ownerKnown is tested too because m_owner starts empty, which would make a first
    // "no owner" look like a repeat.
    if (m_ownerKnown && owner == m_owner)
        return;
    // Nothing of the one before counts any more, nor its answers still to come.
    std::erase_if(m_pending, [&](const auto& entry) { return entry.second.from == m_owner; });
    // Replaced only after the purge above, which compares with the old name. Calls to the bus
    // itself stay pending, as their replies do not depend on the owner.
    m_owner = owner;
    m_ownerKnown = true;
    m_status = {};
    if (owner.empty())
        return;
    Send(Call::GetAll, owner, kLauncherPath, kProperties, "GetAll", { kStatus }, now);
    // The wish outlives the owner: once AskAddress() has set it, each new owner is asked too.
    if (m_addressWanted)
        Send(Call::GetAddress, owner, kLauncherPath, kLauncher, "GetAddress", {}, now);
}

void SessionBusClient::AskAddress(Clock::time_point now)
{
    m_addressWanted = true;
    if (m_ownerKnown && !m_owner.empty())
        Send(Call::GetAddress, m_owner, kLauncherPath, kLauncher, "GetAddress", {}, now);
}

bool SessionBusClient::Expire(Clock::time_point now, Clock::time_point& next)
{
    next = Clock::time_point::max();
    if (!m_authenticated) {
        if (now - m_started >= kDeadline)
            return false;
        next = m_started + kDeadline;
        return true;
    }
    for (auto at = m_pending.begin(); at != m_pending.end();) {
        // A call sent at 2 s still waits at 6 s and brings next down to 7 s at the latest. At 7 s
        // it is dropped, and a reply after that finds no entry in Handle().
        if (now - at->second.sent < kDeadline) {
            next = std::min(next, at->second.sent + kDeadline);
            ++at;
            continue;
        }
        // The bus that does not answer Hello does not serve; a launcher that does not answer
        // has said nothing.
        if (at->second.call == Call::Hello)
            return false;
        at = m_pending.erase(at);
    }
    return true;
}

// Leaves an optional empty when its property is absent or not a boolean, so the caller decides
// what that means. Of a property given twice the last value counts. On false an optional may
// already be set, so callers must then use neither.
bool SessionBusClient::ReadProperties(
    dbus::BodyReader& body, std::optional<bool>& enabled, std::optional<bool>& screenReader)
{
    std::size_t end = 0;
    if (!body.ArrayStart(end, true))
        return false;
    while (body.Before(end)) {
        std::string name;
        bool isBoolean = false, value = false;
        if (!body.StructStart() || !body.String(name) || !body.Variant(isBoolean, value))
            return false;
        if (isBoolean && name == "IsEnabled")
            enabled = value;
        else if (isBoolean && name == "ScreenReaderEnabled")
            screenReader = value;
    }
    return body.At(end);
}

} // namespace x11
