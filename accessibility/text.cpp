// Text for the bridge: always valid UTF-8, counted in characters.
#include "accessibility/text.h"

#include "utf8/utf8.h"

#include <algorithm>

namespace accessibility {

Utf8Text::Utf8Text(std::string_view raw)
{
    m_valid.reserve(raw.size());
    size_t i = 0;
    while (i < raw.size()) {
        m_rawStart.push_back(static_cast<int>(i));
        m_validStart.push_back(static_cast<int>(m_valid.size()));
        // A NUL counts as invalid: a bus string cannot hold one.
        const size_t length = raw[i] == '\0' ? 0 : ValidSequenceLength(raw, i);
        if (length == 0) {
            AppendUtf8(m_valid, kReplacementCharacter);
            i += 1;
        } else {
            m_valid.append(raw.substr(i, length));
            i += length;
        }
    }
    m_rawStart.push_back(static_cast<int>(raw.size()));
    m_validStart.push_back(static_cast<int>(m_valid.size()));
}

int Utf8Text::Clamp(int character) const { return std::clamp(character, 0, Characters()); }

int Utf8Text::CharacterAt(int rawByte) const
{
    // The last character starting at or before the byte; the end of the text counts as the
    // character after the last.
    auto next = std::upper_bound(m_rawStart.begin(), m_rawStart.end(), rawByte);
    return Clamp(static_cast<int>(next - m_rawStart.begin()) - 1);
}

int Utf8Text::RawByteOf(int character) const { return m_rawStart[Clamp(character)]; }

std::string Utf8Text::Slice(int from, int to) const
{
    from = Clamp(from);
    to = to < 0 ? Characters() : Clamp(to);
    if (to <= from)
        return {};
    return m_valid.substr(m_validStart[from], m_validStart[to] - m_validStart[from]);
}

bool Utf8Text::ClientRange(int from, int to, Range& range) const
{
    const int n = Characters();
    if (from < 0 || to < -1)
        return false;
    from = std::min(from, n);
    to = to == -1 ? n : std::min(to, n);
    if (to < from)
        return false;
    range = { from, to };
    return true;
}

int Utf8Text::ClientPosition(int position) const
{
    return HasPlaceAt(position) ? position : Characters();
}

std::string ClientText(const char* text, int characters)
{
    // Made valid once, with no offsets kept: a client's string may be as long as a bus message,
    // and a Utf8Text keeps two per character.
    if (!text)
        return {};
    std::string valid = ValidUtf8(text);
    if (characters >= 0) {
        size_t end = 0;
        for (int i = 0; i < characters && end < valid.size(); ++i)
            DecodeUtf8(valid, end);
        valid.resize(end);
    }
    return valid;
}

TextChange Difference(const Utf8Text& before, const Utf8Text& after)
{
    // Compared character by character on the valid texts.
    auto character = [](const Utf8Text& t, int i) { return t.Slice(i, i + 1); };
    int b = before.Characters(), a = after.Characters();
    int prefix = 0;
    while (prefix < b && prefix < a && character(before, prefix) == character(after, prefix))
        ++prefix;
    int suffix = 0;
    while (suffix < b - prefix && suffix < a - prefix
        && character(before, b - 1 - suffix) == character(after, a - 1 - suffix))
        ++suffix;
    TextChange change;
    change.at = prefix;
    change.removed = b - prefix - suffix;
    change.removedText = before.Slice(prefix, b - suffix);
    change.inserted = a - prefix - suffix;
    change.insertedText = after.Slice(prefix, a - suffix);
    return change;
}

TextChange Replacement(const Utf8Text& before, const Utf8Text& after, int from, int to)
{
    int b = before.Characters(), a = after.Characters();
    int kept = b - to; // characters after the range, which stay at the end
    if (from < 0 || from >= to || to > b || a < from + kept
        || before.Slice(0, from) != after.Slice(0, from)
        || before.Slice(to, b) != after.Slice(a - kept, a))
        return Difference(before, after);
    TextChange change;
    change.at = from;
    change.removed = to - from;
    change.removedText = before.Slice(from, to);
    change.inserted = a - kept - from;
    change.insertedText = after.Slice(from, a - kept);
    return change;
}

} // namespace accessibility
