// Text for the accessibility bridge: valid UTF-8 from any bytes, character offsets, and the
// change between two texts.
#include "accessibility/text.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

using accessibility::ClientText;
using accessibility::Difference;
using accessibility::Replacement;
using accessibility::Utf8Text;

namespace {

const std::string kReplacement = "\xEF\xBF\xBD";

} // namespace

TEST(AccessText, AnyBytesBecomeValidUtf8)
{
    struct Row {
        std::string raw, valid;
        int characters;
    };
    const std::string r = kReplacement;
    for (const Row& row : {
             Row { "", "", 0 }, Row { "42", "42", 2 },
             Row { "\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9", 3 }, // two-byte letters
             Row { "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", 1 }, // four bytes, one character
             Row { "quill\xE9"
                   "ark",
                 "quill" + r + "ark", 9 }, // a Latin-1 file name
             Row { "a\xC3", "a" + r, 2 }, // cut off
             Row { "\xC3\x28", r + "(", 2 }, // a lead byte without its follower
             Row { "\xC0\xAF", r + r, 2 }, // overlong '/'
             Row { "\xED\xA0\x80", r + r + r, 3 }, // a surrogate
             Row { "\xF4\x90\x80\x80", r + r + r + r, 4 }, // above U+10FFFF
             Row { "\x80", r, 1 }, // a lone follower
             Row { std::string("a\0b", 3), "a" + r + "b", 3 }, // a bus string holds no NUL
         }) {
        SCOPED_TRACE(testing::PrintToString(row.raw));
        Utf8Text text(row.raw);
        EXPECT_EQ(text.Valid(), row.valid);
        EXPECT_EQ(text.Characters(), row.characters);
    }
}

TEST(AccessText, OffsetsCountCharactersAndMapBackToBytes)
{
    // a, é (two bytes), a stray byte, b: bytes 0 1-2 3 4, characters 0 1 2 3.
    Utf8Text text("a\xC3\xA9\xFF"
                  "b");
    ASSERT_EQ(text.Characters(), 4);
    struct Row {
        int byte, character;
    };
    for (const Row& row : { Row { 0, 0 }, Row { 1, 1 }, Row { 2, 1 }, Row { 3, 2 }, Row { 4, 3 },
             Row { 5, 4 }, Row { 99, 4 }, Row { -1, 0 } }) {
        SCOPED_TRACE(row.byte);
        EXPECT_EQ(text.CharacterAt(row.byte), row.character);
    }
    for (const Row& row :
        { Row { 0, 0 }, Row { 1, 1 }, Row { 3, 2 }, Row { 4, 3 }, Row { 5, 4 }, Row { 5, 9 } }) {
        SCOPED_TRACE(row.character);
        EXPECT_EQ(text.RawByteOf(row.character), row.byte);
    }
    EXPECT_EQ(text.Slice(1, 3), "\xC3\xA9" + kReplacement);
    EXPECT_EQ(text.Slice(2, -1), kReplacement + "b");
    EXPECT_EQ(text.Slice(3, 1), "");
    EXPECT_EQ(Utf8Text("").CharacterAt(0), 0);
}

TEST(AccessText, DifferenceIsTheSmallestEdit)
{
    struct Row {
        std::string before, after;
        int at, removed;
        std::string removedText;
        int inserted;
        std::string insertedText;
    };
    for (const Row& row : {
             Row { "", "4", 0, 0, "", 1, "4" }, // typing
             Row { "4", "42", 1, 0, "", 1, "2" },
             Row { "42", "4", 1, 1, "2", 0, "" }, // BackSpace
             Row { "42", "", 0, 2, "42", 0, "" }, // Play again clears the guess
             Row { "9", "10", 0, 1, "9", 2, "10" }, // the try count goes up
             Row { "abc", "aXc", 1, 1, "b", 1, "X" }, // a selection typed over
             Row { "aaa", "aa", 2, 1, "a", 0, "" }, // a repeated letter: the last one goes
             Row { "\xC3\xA9t\xC3\xA9", "\xC3\xA9t", 2, 1, "\xC3\xA9", 0, "" }, // in characters
             Row { "same", "same", 4, 0, "", 0, "" },
         }) {
        SCOPED_TRACE(row.before + " -> " + row.after);
        accessibility::TextChange change = Difference(Utf8Text(row.before), Utf8Text(row.after));
        EXPECT_EQ(change.at, row.at);
        EXPECT_EQ(change.removed, row.removed);
        EXPECT_EQ(change.removedText, row.removedText);
        EXPECT_EQ(change.inserted, row.inserted);
        EXPECT_EQ(change.insertedText, row.insertedText);
    }
}

// An edit known to replace a range (a selection typed over) is told as that range removed whole
// and the new text inserted, as a GTK entry tells it; an after-text that does not keep what lay
// around the range is told as the smallest edit.
TEST(AccessText, AReplacementRemovesTheWholeRange)
{
    struct Row {
        std::string before, after;
        int from, to;
        int at, removed;
        std::string removedText;
        int inserted;
        std::string insertedText;
    };
    for (const Row& row : {
             Row { "56", "5", 0, 2, 0, 2, "56", 1, "5" }, // the smallest edit: "6" removed
             Row { "56", "6", 0, 2, 0, 2, "56", 1, "6" }, // the smallest edit: "5" removed
             Row { "56", "12", 0, 2, 0, 2, "56", 2, "12" },
             Row { "123", "1x3", 1, 2, 1, 1, "2", 1, "x" },
             Row { "123", "13", 1, 2, 1, 1, "2", 0, "" }, // a selection deleted
             // In characters:
             Row { "\xC3\xA9\xC3\xA9", "\xC3\xA9", 0, 2, 0, 2, "\xC3\xA9\xC3\xA9", 1, "\xC3\xA9" },
             // Not what replacing the range gives: the smallest edit.
             Row { "123", "1234", 1, 2, 3, 0, "", 1, "4" },
             Row { "123", "x23", 1, 2, 0, 1, "1", 1, "x" },
             Row { "56", "5", 1, 5, 1, 1, "6", 0, "" }, // a range past the text
             Row { "56", "5", 1, 1, 1, 1, "6", 0, "" }, // an empty range
             Row { "56", "5", -1, 1, 1, 1, "6", 0, "" },
         }) {
        SCOPED_TRACE(testing::Message()
            << row.before << " -> " << row.after << " over [" << row.from << ", " << row.to << ")");
        accessibility::TextChange change
            = Replacement(Utf8Text(row.before), Utf8Text(row.after), row.from, row.to);
        EXPECT_EQ(change.at, row.at);
        EXPECT_EQ(change.removed, row.removed);
        EXPECT_EQ(change.removedText, row.removedText);
        EXPECT_EQ(change.inserted, row.inserted);
        EXPECT_EQ(change.insertedText, row.insertedText);
    }
}

// Offsets and counts come from any client as any int: the extremes must neither overflow nor
// reach outside the text.
TEST(AccessText, ClientOffsetsFollowOneRule)
{
    Utf8Text text("a\xC3\xA9z"); // three characters
    struct RangeRow {
        int from, to;
        bool valid;
        int start, end;
    };
    for (const RangeRow& row : {
             RangeRow { 0, -1, true, 0, 3 }, // AT-SPI's "to the end"
             RangeRow { 1, 2, true, 1, 2 },
             RangeRow { 0, INT_MAX, true, 0, 3 }, // an end past the text is its end
             RangeRow { INT_MAX, INT_MAX, true, 3, 3 }, // empty, at the end
             RangeRow { INT_MAX, -1, true, 3, 3 },
             RangeRow { 1, 1, true, 1, 1 },
             RangeRow { 2, 1, false, 0, 0 }, // backwards
             RangeRow { INT_MIN, -1, false, 0, 0 }, // a negative start
             RangeRow { -1, 1, false, 0, 0 },
             RangeRow { 0, -2, false, 0, 0 }, // a negative end other than -1
             RangeRow { 1, INT_MIN, false, 0, 0 },
         }) {
        SCOPED_TRACE(testing::Message() << row.from << ", " << row.to);
        Utf8Text::Range range { -7, -7 };
        EXPECT_EQ(text.ClientRange(row.from, row.to, range), row.valid);
        if (row.valid) {
            EXPECT_EQ(range.from, row.start);
            EXPECT_EQ(range.to, row.end);
        }
    }
    struct PlaceRow {
        int offset, position;
        bool character, place;
    };
    for (const PlaceRow& row : {
             PlaceRow { 0, 0, true, true },
             PlaceRow { 2, 2, true, true },
             PlaceRow { 3, 3, false, true }, // the end: a place, no character
             PlaceRow { 4, 3, false, false },
             PlaceRow { -1, 3, false, false },
             PlaceRow { INT_MAX, 3, false, false },
             PlaceRow { INT_MIN, 3, false, false },
         }) {
        SCOPED_TRACE(row.offset);
        EXPECT_EQ(text.ClientPosition(row.offset), row.position);
        EXPECT_EQ(text.HasCharacterAt(row.offset), row.character);
        EXPECT_EQ(text.HasPlaceAt(row.offset), row.place);
    }
    EXPECT_EQ(Utf8Text("").ClientPosition(INT_MIN), 0);
}

TEST(AccessText, AClientsCountNeverReachesPastItsString)
{
    struct Row {
        const char* text;
        int count;
        std::string kept;
    };
    for (const Row& row : {
             Row { "abc", 99, "abc" },
             Row { "abc", 50000000, "abc" },
             Row { "abc", INT_MAX, "abc" },
             Row { "abc", -1, "abc" }, // all of it
             Row { "abc", INT_MIN, "abc" },
             Row { "abc", 2, "ab" },
             Row { "abc", 0, "" },
             Row { "\xC3\xA9t\xC3\xA9", 2, "\xC3\xA9t" }, // characters, not bytes
             Row { "\xF0\x9F\x98\x80!", 1, "\xF0\x9F\x98\x80" },
             Row { "", 5, "" },
             Row { nullptr, 5, "" },
         }) {
        SCOPED_TRACE(testing::Message() << (row.text ? row.text : "(null)") << ", " << row.count);
        EXPECT_EQ(ClientText(row.text, row.count), row.kept);
    }
}
