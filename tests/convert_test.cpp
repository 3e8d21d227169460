// Tests for the conversions between whole numbers and their text.
#include "components/convert.h"

#include "components/exceptions.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

// The message StrToInt raises for text, or "" when it raises nothing.
std::string RejectionOf(std::string_view text)
{
    try {
        StrToInt(text);
    } catch (const EConvertError& error) {
        return error.Message();
    }
    return "";
}

} // namespace

TEST(Convert, StrToIntAccepts)
{
    struct Row {
        std::string_view text;
        int value;
    };
    const Row rows[] = {
        { " 42", 42 },
        { "   -17", -17 },
        { "+42", 42 },
        { "007", 7 },
        { "-0", 0 },
        { "0", 0 },
        { "$2A", 42 },
        { "$ff", 255 },
        { "0x2A", 42 },
        { "0X2a", 42 },
        { "x2A", 42 },
        { "X2A", 42 },
        { " $10", 16 },
        { "$00000000012", 18 },
        { "$FFFFFFFF", -1 },
        { "$80000000", INT_MIN },
        { "$7FFFFFFF", INT_MAX },
        { "2147483647", INT_MAX },
        { "-2147483647", -INT_MAX },
        { "00000000002147483647", INT_MAX },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(StrToInt(row.text), row.value);
    }
}

TEST(Convert, StrToIntRejects)
{
    using namespace std::string_view_literals;
    const std::string_view rows[] = {
        "",
        " ",
        "-",
        "+",
        "$",
        "x",
        "0x",
        " 0X",
        "42 ",
        "\t42",
        "4 2",
        "- 42",
        "-$2A",
        "+$2A",
        "$-1",
        "0x 2A",
        "2147483648",
        "-2147483648",
        "21474836470",
        "4294967296",
        "4294967338",
        "99999999999999999999",
        "$100000000",
        "$FFFFFFFFF",
        "1.5",
        "abc",
        "$G",
        "0b1",
        "4\0"
        "2"sv,
        "\0"sv,
    };
    for (std::string_view text : rows) {
        SCOPED_TRACE(testing::Message() << '"' << text << "\" (" << text.size() << " bytes)");
        EXPECT_EQ(RejectionOf(text), "'" + std::string(text) + "' is not a valid integer value");
    }
}

TEST(Convert, StrToIntLongTextMessage)
{
    // The limit counts characters, whatever their number of bytes.
    struct Row {
        std::size_t characters;
        std::string_view character;
        bool shortened;
    };
    const Row rows[] = {
        { 4065, "9", false },
        { 4066, "9", true },
        { 10000, "9", true },
        { 2100, "\u00e9", false }, // 4200 bytes
        { 4065, "\u20ac", false },
        { 4066, "\u20ac", true },
        { 4065, "\U0001F600", false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.characters << " x " << row.character);
        std::string text;
        for (std::size_t i = 1; i < row.characters; ++i)
            text += row.character;
        text += "?";
        const std::string expected = row.shortened ? "Format result longer than 4096 characters"
                                                   : "'" + text + "' is not a valid integer value";
        EXPECT_EQ(RejectionOf(text), expected);
    }
}

TEST(Convert, IntToStr)
{
    struct Row {
        int value;
        std::string_view text;
    };
    const Row rows[] = {
        { 0, "0" },
        { 7, "7" },
        { -1, "-1" },
        { 1000, "1000" },
        { INT_MAX, "2147483647" },
        { INT_MIN, "-2147483648" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(IntToStr(row.value), row.text);
    }
}
