// Text for the bridge: always valid UTF-8, counted in characters, mapped back to the layer's bytes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace accessibility {

// The layer's bytes as valid UTF-8: every byte that starts no valid sequence (and every NUL,
// which a bus string cannot hold) becomes U+FFFD. Each valid sequence and each replaced byte is
// one character.
class Utf8Text {
public:
    explicit Utf8Text(std::string_view raw);

    const std::string& Valid() const { return m_valid; }
    int Characters() const { return static_cast<int>(m_rawStart.size()) - 1; }
    // Character offsets from and to the layer's byte offsets; out-of-range values are clamped, and
    // a byte inside a character counts as that character.
    int CharacterAt(int rawByte) const;
    int RawByteOf(int character) const;
    // Characters [from, to) as valid UTF-8; to < 0 means the end.
    std::string Slice(int from, int to) const;

    // Offsets from a client, any int at all. One rule, AT-SPI's as ATK and GTK's entries apply it:
    // - a range [from, to): -1 as its end means the end of the text; an end past the text is the
    //   end; a negative start, any other negative end, or an end before the start is no range;
    // - a position (the caret, an insertion point, a selection bound): outside the text means
    //   the end of the text;
    // - a look-up at an offset (the character there, the word around it): outside the text
    //   finds nothing; the end of the text is a place, not a character.
    struct Range {
        int from, to;
    };
    // False for no range.
    bool ClientRange(int from, int to, Range& range) const;
    int ClientPosition(int position) const;
    bool HasCharacterAt(int offset) const { return offset >= 0 && offset < Characters(); }
    bool HasPlaceAt(int offset) const { return offset >= 0 && offset <= Characters(); }

private:
    int Clamp(int character) const;

    std::string m_valid;
    std::vector<int> m_rawStart; // per character its first raw byte, then the raw size
    std::vector<int> m_validStart; // the same in m_valid
};

// Any bytes as a string the bus takes.
inline std::string BusString(std::string_view raw) { return Utf8Text(raw).Valid(); }

// What a client asks to insert: its string up to the first NUL, cut to `characters` characters
// unless that is negative. The count never reaches past the string the client sent.
std::string ClientText(const char* text, int characters);

// The smallest change that turns one text into another: the characters removed at `at` and
// those inserted there.
struct TextChange {
    int at = 0;
    int removed = 0;
    std::string removedText;
    int inserted = 0;
    std::string insertedText;
};
TextChange Difference(const Utf8Text& before, const Utf8Text& after);
// The change of an edit known to have replaced characters [from, to) of `before` (a selection
// typed over): all of them removed, then what took their place inserted. The smallest change
// when `after` does not keep what lay around them, or the range is not within `before`.
TextChange Replacement(const Utf8Text& before, const Utf8Text& after, int from, int to);

} // namespace accessibility
