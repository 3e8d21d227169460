// Conversions between whole numbers and their text.
#include "components/convert.h"

#include "components/exceptions.h"
#include "utf8/utf8.h"

#include <cstdint>

namespace {

// Parses text into a 32-bit integer and prints one back. StrToInt skips leading spaces, lets
// StartsWithHexPrefix choose the base, and builds the value unsigned, checking its range before
// each multiplication so that it cannot wrap. Rejected text goes to ThrowNotAnInteger in its
// original form, so the message also quotes the spaces and prefix already skipped.
[[noreturn]] void ThrowNotAnInteger(std::string_view text)
{
    const std::string prefix = "'";
    const std::string suffix = "' is not a valid integer value";
    // Overlong messages give way to a short notice instead of echoing the whole text. The
    // limit counts characters, not bytes.
    if (prefix.size() + Utf8Length(text) + suffix.size() > 4096)
        throw EConvertError("Format result longer than 4096 characters");
    throw EConvertError(prefix + std::string(text) + suffix);
}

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

// Strips the prefix from the caller's view. Signs are read only on the decimal path, so "-$10" and
// "$-1" are both rejected.
bool StartsWithHexPrefix(std::string_view& rest)
{
    if (rest.starts_with("0x") || rest.starts_with("0X")) {
        rest.remove_prefix(2);
        return true;
    }
    if (rest.starts_with('$') || rest.starts_with('x') || rest.starts_with('X')) {
        rest.remove_prefix(1);
        return true;
    }
    return false;
}

} // namespace

int StrToInt(std::string_view text)
{
    std::string_view rest = text;
    while (rest.starts_with(' '))
        rest.remove_prefix(1);

    std::uint32_t value = 0;
    if (StartsWithHexPrefix(rest)) {
        if (rest.empty())
            ThrowNotAnInteger(text);
        for (char c : rest) {
            const int digit = HexDigit(c);
            // Up to 0x0FFFFFFF another digit still fits: times 16 plus 15 gives 0xFFFFFFFF.
            // Testing the value, not the digit count, lets leading zeros through.
            if (digit < 0 || value > 0x0FFFFFFF)
                ThrowNotAnInteger(text);
            value = value * 16 + static_cast<std::uint32_t>(digit);
        }
        // All 32 bits count, so "$FFFFFFFF" is -1.
        return static_cast<std::int32_t>(value);
    }

    const bool negative = rest.starts_with('-');
    if (negative || rest.starts_with('+'))
        rest.remove_prefix(1);
    if (rest.empty())
        ThrowNotAnInteger(text);
    for (char c : rest) {
        // 214748364 followed by 9 gives 2147483649, which still fits 32 unsigned bits; the check
        // after the loop rejects it.
        if (c < '0' || c > '9' || value > 214748364)
            ThrowNotAnInteger(text);
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    // Both signs stop at 2147483647, so "-2147483648" is rejected.
    if (value > 2147483647)
        ThrowNotAnInteger(text);
    const int magnitude = static_cast<int>(value);
    return negative ? -magnitude : magnitude;
}

std::string IntToStr(int value) { return std::to_string(value); }
