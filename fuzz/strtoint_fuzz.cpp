// StrToInt against a plain second reading of the same rules: equal value or equal message.
#include "platform/convert.h"
#include "platform/exceptions.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>

namespace {

// A number, or the message of the conversion error.
using Outcome = std::variant<int, std::string>;

std::string Rejection(std::string_view text)
{
    // The message quotes the text in 31 more characters, and may not pass 4096 of them.
    if (text.size() >= 4066)
        return "Format result longer than 4096 characters";
    return "'" + std::string(text) + "' is not a valid integer value";
}

int HexValue(char c)
{
    const std::string_view digits = "0123456789abcdef";
    const char lower = (c >= 'A' && c <= 'F') ? static_cast<char>(c - 'A' + 'a') : c;
    const size_t at = digits.find(lower);
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

// Digits without their leading zeros; "0" stays one digit.
std::string_view Significant(std::string_view digits)
{
    while (digits.size() > 1 && digits.front() == '0')
        digits.remove_prefix(1);
    return digits;
}

// Reads the rules as a whole rather than digit by digit: a hex number fits when it has at most
// eight significant digits, a decimal one when its significant digits compare no greater than
// "2147483647".
Outcome Reference(std::string_view text)
{
    std::string_view rest = text.substr(std::min(text.find_first_not_of(' '), text.size()));

    std::string_view hex;
    bool isHex = true;
    if (rest.substr(0, 2) == "0x" || rest.substr(0, 2) == "0X")
        hex = rest.substr(2);
    else if (!rest.empty() && (rest[0] == '$' || rest[0] == 'x' || rest[0] == 'X'))
        hex = rest.substr(1);
    else
        isHex = false;

    if (isHex) {
        if (hex.empty())
            return Rejection(text);
        for (char c : hex)
            if (HexValue(c) < 0)
                return Rejection(text);
        const std::string_view digits = Significant(hex);
        if (digits.size() > 8)
            return Rejection(text);
        std::uint64_t value = 0;
        for (char c : digits)
            value = value * 16 + static_cast<std::uint64_t>(HexValue(c));
        // The 32 bits are read as a signed number.
        return static_cast<int>(
            static_cast<std::int64_t>(value) - (value >= 0x80000000u ? 0x100000000 : 0));
    }

    bool negative = false;
    if (!rest.empty() && (rest[0] == '+' || rest[0] == '-')) {
        negative = rest[0] == '-';
        rest.remove_prefix(1);
    }
    if (rest.empty() || rest.find_first_not_of("0123456789") != std::string_view::npos)
        return Rejection(text);
    const std::string_view digits = Significant(rest);
    if (digits.size() > 10 || (digits.size() == 10 && digits > "2147483647"))
        return Rejection(text);
    std::int64_t value = 0;
    for (char c : digits)
        value = value * 10 + (c - '0');
    return static_cast<int>(negative ? -value : value);
}

std::string Printable(std::string_view text)
{
    std::string shown;
    for (unsigned char c : text.substr(0, 200)) {
        char hex[8];
        std::snprintf(hex, sizeof hex, c >= 32 && c < 127 ? "%c" : "\\x%02x", c);
        shown += hex;
    }
    return shown + (text.size() > 200 ? "... (" + std::to_string(text.size()) + " bytes)" : "");
}

std::string Describe(const Outcome& outcome)
{
    if (const int* value = std::get_if<int>(&outcome))
        return "value " + std::to_string(*value);
    return "error \"" + Printable(std::get<std::string>(outcome)) + "\"";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Outcome actual;
    try {
        actual = StrToInt(text);
    } catch (const EConvertError& error) {
        actual = error.Message();
    }
    const Outcome expected = Reference(text);
    if (actual != expected) {
        std::fprintf(stderr, "StrToInt(\"%s\"): got %s, expected %s\n", Printable(text).c_str(),
            Describe(actual).c_str(), Describe(expected).c_str());
        std::abort();
    }
    return 0;
}
