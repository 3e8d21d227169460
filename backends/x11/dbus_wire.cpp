// The D-Bus wire format: calls out, messages in.
#include "backends/x11/dbus_wire.h"

#include <cstring>

namespace dbus {

namespace {

    // The format's own limits: no message beyond them is one.
    constexpr std::uint32_t kMaxFields = 1u << 26;
    // MessageLength compares both lengths with these limits before adding them, so header, fields,
    // padding and body together stay below 2^28 and the sum cannot wrap, even where size_t has 32
    // bits.
    constexpr std::uint32_t kMaxBody = 1u << 27;
    // Bounds the recursion of CompleteType and Skip, so that nested types in received bytes cannot
    // exhaust the stack.
    constexpr int kMaxDepth = 64;

    enum Field : std::uint8_t {
        kPath = 1,
        kInterface = 2,
        kMember = 3,
        kErrorName = 4,
        kReplySerial = 5,
        kDestination = 6,
        kSender = 7,
        kSignature = 8,
        kUnixFds = 9,
    };

    // Rounds `at` up to a multiple of `to`: 13 to 8 gives 16, and 16 stays 16. `to` must not be
    // zero.
    std::size_t Aligned(std::size_t at, std::size_t to) { return (at + to - 1) / to * to; }

    // Counts from the start of `out`, so the string has to begin where the message does, or at a
    // multiple of eight within it.
    void Pad(std::string& out, std::size_t to) { out.resize(Aligned(out.size(), to), '\0'); }

    // Writes the low byte first, which has to agree with the 'l' that MethodCall puts in the first
    // byte.
    void PutU32(std::string& out, std::uint32_t value)
    {
        Pad(out, 4);
        for (int i = 0; i < 4; ++i)
            out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }

    // The length leaves out the closing zero byte: "abc" becomes 3, 0, 0, 0, then the three
    // letters and a zero.
    void PutString(std::string& out, std::string_view text)
    {
        PutU32(out, static_cast<std::uint32_t>(text.size()));
        out.append(text);
        out += '\0';
    }

    // Unlike a string's, this length is a single byte: it needs no padding, and the signature can
    // have at most 255 characters.
    void PutSignature(std::string& out, std::string_view signature)
    {
        out += static_cast<char>(signature.size());
        out.append(signature);
        out += '\0';
    }

    // A header field is a struct of its code and a variant, hence the eight-byte start and the
    // one-letter signature before the value. A value of type 'g' takes the short signature form;
    // others are written as strings.
    void PutField(std::string& out, Field code, char type, std::string_view value)
    {
        Pad(out, 8);
        out += static_cast<char>(code);
        PutSignature(out, std::string_view(&type, 1));
        if (type == 'g')
            PutSignature(out, value);
        else
            PutString(out, value);
    }

    // Needs four bytes from `at` on; callers check that first. Putting the value together byte by
    // byte works for either order, whatever the host's own order or the address's alignment. The
    // cast to an unsigned byte keeps values from 0x80 up from being sign-extended.
    std::uint32_t U32At(std::string_view bytes, std::size_t at, bool bigEndian)
    {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const auto byte = static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
            value |= static_cast<std::uint32_t>(byte) << (bigEndian ? 8 * (3 - i) : 8 * i);
        }
        return value;
    }

    // Skip also uses the result as the size of the fixed types 'n', 'q', 'x', 't' and 'd', and 8
    // as the sign that an array's elements need padding after its length. Types such as 'y', 'g'
    // and 'v' can start at any byte.
    std::size_t Alignment(char type)
    {
        switch (type) {
        case 'n':
        case 'q':
            return 2;
        case 'b':
        case 'i':
        case 'u':
        case 'h':
        case 's':
        case 'o':
        case 'a':
            return 4;
        case 'x':
        case 't':
        case 'd':
        case '(':
        case '{':
            return 8;
        default:
            return 1;
        }
    }

    // Consumes one complete type from the start of `signature`; false when it starts none.
    bool CompleteType(std::string_view& signature, int depth)
    {
        if (signature.empty() || depth > kMaxDepth)
            return false;
        const char c = signature.front();
        signature.remove_prefix(1);
        switch (c) {
        case 'y':
        case 'b':
        case 'n':
        case 'q':
        case 'i':
        case 'u':
        case 'x':
        case 't':
        case 'd':
        case 'h':
        case 's':
        case 'o':
        case 'g':
        case 'v':
            return true;
        case 'a':
            // The element type belongs to the array, so "asu" is consumed up to "u", and an 'a'
            // with nothing after it fails on the empty rest.
            return CompleteType(signature, depth + 1);
        case '(':
            if (!signature.empty() && signature.front() == ')')
                return false; // no empty struct
            while (!signature.empty() && signature.front() != ')')
                if (!CompleteType(signature, depth + 1))
                    return false;
            // The loop also ends when the characters run out, which means the struct was never
            // closed.
            if (signature.empty())
                return false;
            signature.remove_prefix(1);
            return true;
        case '{': {
            // A basic key and one value.
            if (signature.empty() || Alignment(signature.front()) == 8 || signature.front() == 'a'
                || signature.front() == 'v')
                return false;
            if (!CompleteType(signature, depth + 1) || !CompleteType(signature, depth + 1))
                return false;
            if (signature.empty() || signature.front() != '}')
                return false;
            signature.remove_prefix(1);
            return true;
        }
        default:
            return false;
        }
    }

    // Accepts any number of complete types in a row, none included: "" and "si" pass, "a" does
    // not.
    bool IsSignature(std::string_view signature)
    {
        while (!signature.empty())
            if (!CompleteType(signature, 0))
                return false;
        return true;
    }

    // CompleteType has to run first, since it shortens the view that is then tested for being
    // empty: "s" passes, "ss" and "" fail. The view is a copy, so the caller's stays whole.
    bool IsOneType(std::string_view signature)
    {
        return CompleteType(signature, 0) && signature.empty();
    }

} // namespace

std::string MethodCall(std::uint32_t serial, std::string_view destination, std::string_view path,
    std::string_view interface, std::string_view member,
    std::initializer_list<std::string_view> arguments, std::uint8_t flags)
{
    // Built first because the header states its length. It can be padded on its own, since it is
    // later appended at a multiple of eight.
    std::string body;
    for (std::string_view argument : arguments)
        PutString(body, argument);

    // Byte order, kind, flags and protocol version. The three numbers after them land at bytes 4,
    // 8 and 12, which brings the header to its fixed 16 bytes.
    std::string out = { 'l', static_cast<char>(Kind::Call), static_cast<char>(flags), 1 };
    PutU32(out, static_cast<std::uint32_t>(body.size()));
    PutU32(out, serial);
    PutU32(out, 0); // the fields' length, written below
    PutField(out, kPath, 'o', path);
    PutField(out, kDestination, 's', destination);
    PutField(out, kInterface, 's', interface);
    PutField(out, kMember, 's', member);
    // One 's' for each argument, so two give "ss". A call without arguments has an empty body and
    // needs no signature.
    if (arguments.size() > 0)
        PutField(out, kSignature, 'g', std::string(arguments.size(), 's'));
    // Taken before the padding below, because the fields' length does not count the bytes between
    // the last field and the body.
    const auto fields = static_cast<std::uint32_t>(out.size() - kFixedHeader);
    for (int i = 0; i < 4; ++i)
        out[static_cast<std::size_t>(12 + i)] = static_cast<char>((fields >> (8 * i)) & 0xFF);
    Pad(out, 8);
    out += body;
    return out;
}

// Only the first 16 bytes are looked at, so a whole message may be passed as well. With 109 bytes
// of fields and 8 of body, 16 + 109 = 125 is padded to 128, and the result is 136. A real length
// is at least 16, which leaves 0 free to mean failure.
std::size_t MessageLength(std::string_view fixedHeader)
{
    if (fixedHeader.size() < kFixedHeader || (fixedHeader[0] != 'l' && fixedHeader[0] != 'B')
        || fixedHeader[3] != 1)
        return 0;
    const bool bigEndian = fixedHeader[0] == 'B';
    const std::uint32_t body = U32At(fixedHeader, 4, bigEndian);
    const std::uint32_t fields = U32At(fixedHeader, 12, bigEndian);
    if (fields > kMaxFields || body > kMaxBody)
        return 0;
    return Aligned(kFixedHeader + fields, 8) + body;
}

bool ReadMessage(std::string_view bytes, Message& message)
{
    // Clears what an earlier read left in a reused message. After a failure it may hold some of
    // the fields, so the caller must go by the result.
    message = {};
    // The size test is needed as well: for empty input MessageLength returns 0, which would equal
    // the size. Once both hold, the fields, the padding and the body are known to lie within
    // `bytes`.
    if (bytes.size() < kFixedHeader || MessageLength(bytes) != bytes.size())
        return false;
    message.bigEndian = bytes[0] == 'B';
    const auto kind = static_cast<std::uint8_t>(bytes[1]);
    // Another kind is no error here: the message is still read to its end, so the caller can tell
    // it from a broken one.
    message.kind = kind >= 1 && kind <= 4 ? static_cast<Kind>(kind) : Kind::Unknown;
    const std::uint32_t bodyLength = U32At(bytes, 4, message.bigEndian);
    message.serial = U32At(bytes, 8, message.bigEndian);
    const std::size_t fieldsEnd = kFixedHeader + U32At(bytes, 12, message.bigEndian);
    if (message.serial == 0)
        return false;

    // The view starts at the message's first byte and the reader at byte 16, so that alignment
    // counts from the message's start. It stops at `fieldsEnd`, so no field can reach into the
    // body.
    BodyReader fields(bytes.substr(0, fieldsEnd), message.bigEndian, kFixedHeader);
    bool hasReplySerial = false;
    while (fields.Before(fieldsEnd)) {
        std::uint8_t code = 0;
        std::string type;
        if (!fields.Align(8) || !fields.Byte(code) || !fields.SignatureValue(type)
            || !IsOneType(type))
            return false;
        // A known field must have exactly its own type; otherwise its value would be read in the
        // wrong form. A field that comes twice keeps the later value.
        const auto expect = [&](char wanted) { return type.size() == 1 && type[0] == wanted; };
        bool read = true;
        std::uint32_t number = 0;
        switch (code) {
        case kPath:
            read = expect('o') && fields.String(message.path);
            break;
        case kInterface:
            read = expect('s') && fields.String(message.interface);
            break;
        case kMember:
            read = expect('s') && fields.String(message.member);
            break;
        case kErrorName:
            read = expect('s') && fields.String(message.errorName);
            break;
        case kSender:
            read = expect('s') && fields.String(message.sender);
            break;
        case kDestination: {
            std::string ignored;
            read = expect('s') && fields.String(ignored);
            break;
        }
        case kSignature:
            read = expect('g') && fields.SignatureValue(message.signature)
                && IsSignature(message.signature);
            break;
        case kReplySerial:
            read = expect('u') && fields.U32(message.replySerial) && message.replySerial != 0;
            hasReplySerial = true;
            break;
        case kUnixFds:
            // None were offered: a message that says it carries some is none of this client's.
            read = expect('u') && fields.U32(number) && number == 0;
            break;
        // An unknown field is passed over by its own type, which leaves the reader at the next
        // field.
        default: {
            std::string_view skipped = type;
            read = fields.Skip(skipped, 1);
            break;
        }
        }
        if (!read)
            return false;
    }
    if (!fields.Ok() || fields.m_at != fieldsEnd)
        return false;

    // Padding to eight bytes, then the body, which its signature must describe.
    const std::size_t bodyStart = Aligned(fieldsEnd, 8);
    for (std::size_t at = fieldsEnd; at < bodyStart; ++at)
        if (bytes[at] != '\0')
            return false;
    // A view, not a copy: `bytes` must outlive the message's use. Whether the values fit the
    // signature shows only when a BodyReader reads them.
    message.body = bytes.substr(bodyStart, bodyLength);
    if (message.signature.empty() && !message.body.empty())
        return false;

    // Each kind needs certain fields, and an absent one was left empty by the reset above. A reply
    // is of use only with the serial of the call it answers.
    switch (message.kind) {
    case Kind::Call:
        return !message.path.empty() && !message.member.empty();
    case Kind::Return:
        return hasReplySerial;
    case Kind::Error:
        return hasReplySerial && !message.errorName.empty();
    case Kind::Signal:
        return !message.path.empty() && !message.interface.empty() && !message.member.empty();
    case Kind::Unknown:
        return true;
    }
    return false;
}

// The body starts at a multiple of eight in the message, so counting from its own first byte gives
// the same alignment.
BodyReader::BodyReader(const Message& message)
    : BodyReader(message.body, message.bigEndian, 0)
{
}

BodyReader::BodyReader(std::string_view bytes, bool bigEndian, std::size_t at)
    : m_body(bytes)
    , m_bigEndian(bigEndian)
    , m_at(at)
    , m_ok(at <= bytes.size())
{
}

// The assignment in the return both records the failure and reports it; later reads see m_ok and
// fail too.
bool BodyReader::Byte(std::uint8_t& value)
{
    if (!m_ok || m_at >= m_body.size())
        return m_ok = false;
    value = static_cast<std::uint8_t>(m_body[m_at++]);
    return true;
}

// While m_ok holds, m_at is never past the end, so the other reads can subtract it from the size
// without wrapping. Padding must be there in full and be zero.
bool BodyReader::Align(std::size_t to)
{
    const std::size_t next = Aligned(m_at, to);
    if (!m_ok || next > m_body.size())
        return m_ok = false;
    for (; m_at < next; ++m_at)
        if (m_body[m_at] != '\0')
            return m_ok = false;
    return true;
}

bool BodyReader::U32(std::uint32_t& value)
{
    if (!Align(4) || m_body.size() - m_at < 4)
        return m_ok = false;
    value = U32At(m_body, m_at, m_bigEndian);
    m_at += 4;
    return true;
}

// The comparison is `<=` because the closing zero needs a byte too: a length of 3 needs 4 bytes
// left. Only after that is it in range to look at the terminator and to search the text for a zero
// inside it.
bool BodyReader::String(std::string& value)
{
    std::uint32_t length = 0;
    if (!U32(length) || m_body.size() - m_at <= length || m_body[m_at + length] != '\0'
        || std::memchr(m_body.data() + m_at, '\0', length))
        return m_ok = false;
    value.assign(m_body.substr(m_at, length));
    m_at += length + 1;
    return true;
}

// Checks only the length and the closing zero; callers check the types with IsOneType or
// IsSignature.
bool BodyReader::SignatureValue(std::string& signature)
{
    std::uint8_t length = 0;
    if (!Byte(length) || m_body.size() - m_at <= length || m_body[m_at + length] != '\0')
        return m_ok = false;
    signature.assign(m_body.substr(m_at, length));
    m_at += length + 1u;
    return true;
}

// A boolean takes four bytes, and only 0 and 1 are valid.
bool BodyReader::Boolean(bool& value)
{
    std::uint32_t number = 0;
    if (!U32(number) || number > 1)
        return m_ok = false;
    value = number == 1;
    return true;
}

// The length does not count the padding before the first element. With the length at byte 0, a
// value of 16 and eight-byte elements, these begin at 8 and `end` is 24. The padding is read even
// for an empty array.
bool BodyReader::ArrayStart(std::size_t& end, bool eightAligned)
{
    std::uint32_t length = 0;
    if (!U32(length) || (eightAligned && !Align(8)) || m_body.size() - m_at < length)
        return m_ok = false;
    end = m_at + length;
    return true;
}

bool BodyReader::StructStart() { return Align(8); }

// `value` is left as it was when the variant holds another type, so look at `isBoolean` first.
bool BodyReader::Variant(bool& isBoolean, bool& value)
{
    std::string type;
    if (!SignatureValue(type) || !IsOneType(type))
        return m_ok = false;
    isBoolean = type == "b";
    if (isBoolean)
        return Boolean(value);
    std::string_view rest = type;
    return Skip(rest, 1);
}

bool BodyReader::Skip(std::string_view& type, int depth)
{
    if (!m_ok || type.empty() || depth > kMaxDepth)
        return m_ok = false;
    const char c = type.front();
    std::uint8_t byte = 0;
    std::uint32_t number = 0;
    std::string text;
    bool flag = false;
    switch (c) {
    case 'y':
        type.remove_prefix(1);
        return Byte(byte);
    case 'b':
        type.remove_prefix(1);
        return Boolean(flag);
    case 'i':
    case 'u':
        type.remove_prefix(1);
        return U32(number);
    case 'n':
    case 'q':
    case 'x':
    case 't':
    case 'd': {
        type.remove_prefix(1);
        const std::size_t size = Alignment(c);
        if (!Align(size) || m_body.size() - m_at < size)
            return m_ok = false;
        m_at += size;
        return true;
    }
    case 's':
    case 'o':
        type.remove_prefix(1);
        return String(text);
    case 'g':
        type.remove_prefix(1);
        return SignatureValue(text) && IsSignature(text);
    // A variant brings its own signature, so the nesting depends on the data and not just on the
    // outer type; the depth is passed on to keep it bounded.
    case 'v': {
        type.remove_prefix(1);
        if (!SignatureValue(text) || !IsOneType(text))
            return m_ok = false;
        std::string_view inner = text;
        return Skip(inner, depth + 1);
    }
    case 'a': {
        type.remove_prefix(1);
        // CompleteType moves `type` past the element, and the difference in size gives the
        // element's own type: from "su" it leaves "u", so the element is "s". This comes before
        // the data is read, so `type` moves on for an empty array too.
        std::string_view element = type;
        if (!CompleteType(type, depth + 1))
            return m_ok = false;
        element = element.substr(0, element.size() - type.size());
        std::size_t end = 0;
        if (!ArrayStart(end, Alignment(element.front()) == 8))
            return false;
        while (Before(end)) {
            // Skip uses up the type it is given, so each element needs a fresh copy.
            std::string_view one = element;
            if (!Skip(one, depth + 1))
                return false;
        }
        // The last element must end exactly at `end`: an array of 'u' with length 6 would be read
        // to byte 8 of its elements and fails.
        return m_ok && m_at == end ? true : (m_ok = false);
    }
    case '(':
    case '{': {
        const char close = c == '(' ? ')' : '}';
        type.remove_prefix(1);
        if (!StructStart())
            return false;
        // The members are skipped through the same `type`, which therefore stands at the closing
        // bracket once they are done.
        while (!type.empty() && type.front() != close)
            if (!Skip(type, depth + 1))
                return false;
        if (type.empty())
            return m_ok = false;
        type.remove_prefix(1);
        return true;
    }
    default: // 'h' too: no descriptors were offered
        return m_ok = false;
    }
}

} // namespace dbus
