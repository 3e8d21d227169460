// The D-Bus wire format, as far as the session bus's client needs it (session_bus.h): method
// calls with string arguments out, and every message in read with its lengths, offsets, types
// and alignment checked, since its bytes are another program's. Calls go out little-endian;
// messages in may be in either byte order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace dbus {

enum class Kind : std::uint8_t { Unknown = 0, Call = 1, Return = 2, Error = 3, Signal = 4 };

// A call's flag: a service that does not run is not started for it.
inline constexpr std::uint8_t kNoAutoStart = 0x2;
// The fixed part of every message's header, which holds its lengths.
inline constexpr std::size_t kFixedHeader = 16;

struct Message {
    Kind kind = Kind::Unknown; // Unknown: a kind this reader does not know, to be dropped
    std::uint32_t serial = 0;
    std::uint32_t replySerial = 0;
    std::string path, interface, member, errorName, sender, signature;
    std::string_view body; // into the bytes the message was read from
    bool bigEndian = false;
};

// The bytes of a method call with string arguments (signature "s" for each).
std::string MethodCall(std::uint32_t serial, std::string_view destination, std::string_view path,
    std::string_view interface, std::string_view member,
    std::initializer_list<std::string_view> arguments, std::uint8_t flags = 0);

// The whole length of the message that starts with these kFixedHeader bytes; 0 when they start
// no message (another byte order mark or version, lengths beyond the format's limits).
std::size_t MessageLength(std::string_view fixedHeader);

// Reads one message from exactly its bytes; false when they break the format.
bool ReadMessage(std::string_view bytes, Message& message);

// A message's body, read value by value; every read fails, and all after it, once the body does
// not hold what was asked for. The caller checks the signature first.
class BodyReader {
public:
    explicit BodyReader(const Message& message);

    bool String(std::string& value); // a string or an object path
    bool Boolean(bool& value);
    // An array's extent: its elements lie before `end`; `eightAligned` for structs and entries.
    bool ArrayStart(std::size_t& end, bool eightAligned);
    bool Before(std::size_t end) const { return m_ok && m_at < end; }
    bool At(std::size_t end) const { return m_ok && m_at == end; }
    // A dictionary entry's or a struct's start.
    bool StructStart();
    // A variant: its signature, and then its value, read as a boolean when that is its type,
    // else skipped. `isBoolean` says which.
    bool Variant(bool& isBoolean, bool& value);
    bool AtEnd() const { return m_ok && m_at == m_body.size(); }
    bool Ok() const { return m_ok; }

private:
    friend bool ReadMessage(std::string_view bytes, Message& message);
    // Values of `bytes` from byte `at` on; alignment counts from the first byte.
    BodyReader(std::string_view bytes, bool bigEndian, std::size_t at);

    bool Byte(std::uint8_t& value);
    bool Align(std::size_t to);
    bool U32(std::uint32_t& value);
    bool SignatureValue(std::string& signature);
    // Skips one value of the complete type that `type` starts with; moves `type` past it.
    bool Skip(std::string_view& type, int depth);

    std::string_view m_body;
    bool m_bigEndian;
    std::size_t m_at = 0;
    bool m_ok = true;
};

} // namespace dbus
