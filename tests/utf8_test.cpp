// UTF-8 text in the layer: character counts, the repair of bytes that are no UTF-8, and places in
// the same text counted in UTF-16 units.
#include "utf8/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Utf8, CountsCharactersAndReplacesEveryByteThatStartsNoCharacter)
{
    struct Row {
        std::string bytes;
        std::size_t characters;
        std::string valid;
    };
    const std::string r = "\xef\xbf\xbd"; // U+FFFD
    const Row rows[] = {
        { "", 0, "" }, { "42", 2, "42" }, { "\xc3\xa9t\xc3\xa9", 3, "\xc3\xa9t\xc3\xa9" }, // été
        { "\xe2\x82\xac", 1, "\xe2\x82\xac" }, // €
        { "\xf0\x9f\x98\x80", 1, "\xf0\x9f\x98\x80" }, // a four-byte character
        { "\xef\xbf\xbd", 1, r }, // U+FFFD itself stays
        { "\xff", 1, r }, { "\x80x", 2, r + "x" }, // a continuation byte on its own
        { "\xc3", 1, r }, // cut off at the end
        { "\xe2\x82x", 3, r + r + "x" }, // cut off before another character
        { "\xc0\x80", 2, r + r }, // an overlong form of U+0000
        { "\xe0\x80\xaf", 3, r + r + r }, // an overlong form of '/'
        { "\xed\xa0\x80", 3, r + r + r }, // a surrogate
        { "\xf4\x90\x80\x80", 4, r + r + r + r }, // past U+10FFFF
        { "\xf8\x88\x80\x80\x80", 5, r + r + r + r + r }, // five-byte forms are gone
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::PrintToString(row.bytes));
        EXPECT_EQ(Utf8Length(row.bytes), row.characters);
        EXPECT_EQ(ValidUtf8(row.bytes), row.valid);
        EXPECT_EQ(Utf8Length(ValidUtf8(row.bytes)), row.characters);
    }
}

// Windows and browsers count a text's places in UTF-16 units: a character beyond U+FFFF is two.
TEST(Utf8, PlacesMapToUtf16UnitsAndBack)
{
    const std::string text = "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80z"; // a é € 😀 z
    struct Row {
        std::size_t bytes, units;
    };
    for (const Row& r : {
             Row { 0, 0 }, // before a
             Row { 1, 1 }, // before é (two bytes)
             Row { 3, 2 }, // before € (three)
             Row { 6, 3 }, // before 😀 (four bytes, two units)
             Row { 10, 5 }, // before z
             Row { 11, 6 }, // the end
         }) {
        SCOPED_TRACE(r.bytes);
        EXPECT_EQ(Utf16Offset(text, r.bytes), r.units);
        EXPECT_EQ(Utf8Offset(text, r.units), r.bytes);
    }
    // A byte offset inside a character counts it; a unit between a pair's two stops before it.
    EXPECT_EQ(Utf16Offset(text, 2), 2u);
    EXPECT_EQ(Utf16Offset(text, 8), 5u);
    EXPECT_EQ(Utf8Offset(text, 4), 6u);
    // Past the end is the end; a byte that is no UTF-8 is one unit, as U+FFFD.
    EXPECT_EQ(Utf16Offset(text, 100), 6u);
    EXPECT_EQ(Utf8Offset(text, 100), text.size());
    EXPECT_EQ(Utf16Offset("a\xff"
                          "b",
                  3),
        3u);
    EXPECT_EQ(Utf8Offset("a\xff"
                         "b",
                  2),
        2u);
}

} // namespace
