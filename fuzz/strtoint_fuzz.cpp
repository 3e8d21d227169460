// StrToInt against a plain second reading of the same rules: equal value or equal message.
#include "components/convert.h"
#include "components/exceptions.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>

namespace {

// A number, or the message of the conversion error.
using Outcome = std::variant<int, std::string>;

// Characters as the well-formed byte sequences of UTF-8 (the table of the Unicode standard);
// a byte that starts none of them counts as one character.
std::size_t CharacterCount(std::string_view text)
{
    struct Form {
        unsigned char lead_from, lead_to, second_from, second_to;
        int length;
    };
    static const Form forms[] = {
        { 0x00, 0x7F, 0, 0, 1 },
        { 0xC2, 0xDF, 0x80, 0xBF, 2 },
        { 0xE0, 0xE0, 0xA0, 0xBF, 3 },
        { 0xE1, 0xEC, 0x80, 0xBF, 3 },
        { 0xED, 0xED, 0x80, 0x9F, 3 },
        { 0xEE, 0xEF, 0x80, 0xBF, 3 },
        { 0xF0, 0xF0, 0x90, 0xBF, 4 },
        { 0xF1, 0xF3, 0x80, 0xBF, 4 },
        { 0xF4, 0xF4, 0x80, 0x8F, 4 },
    };
    auto in = [](unsigned char b, unsigned char from, unsigned char to) {
        return b >= from && b <= to;
    };
    std::size_t count = 0, pos = 0;
    while (pos < text.size()) {
        const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]); };
        int step = 1;
        for (const Form& form : forms) {
            if (!in(at(0), form.lead_from, form.lead_to))
                continue;
            bool whole = text.size() - pos >= static_cast<std::size_t>(form.length);
            for (int i = 1; whole && i < form.length; ++i)
                whole
                    = i == 1 ? in(at(1), form.second_from, form.second_to) : in(at(i), 0x80, 0xBF);
            if (whole)
                step = form.length;
            break;
        }
        pos += static_cast<std::size_t>(step);
        ++count;
    }
    return count;
}

std::string Rejection(std::string_view text)
{
    // The message quotes the text in 31 more characters, and may not pass 4096 of them.
    if (CharacterCount(text) >= 4066)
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
