// UTF-8 text: characters, boundaries and repair.
#include "utf8/utf8.h"

// Reading rests on one strict decoder, which takes the character at a byte position and moves on
// by at least one byte, so the loops built on it end. An invalid byte gives U+FFFD and a step of
// one, and counting, repair and offsets therefore agree on where characters begin. The position
// must be below the text's size, as the first byte is read unchecked. AppendUtf8 goes the other
// way and encodes its argument without checking it.
char32_t DecodeUtf8(std::string_view text, std::size_t& pos)
{
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char first = byte(pos);
    int extra = 0;
    char32_t value = 0, minimum = 0;
    if (first < 0x80) {
        ++pos;
        return first;
    } else if (first >= 0xC2 && first <= 0xDF) {
        extra = 1, value = first & 0x1F, minimum = 0x80;
    } else if (first >= 0xE0 && first <= 0xEF) {
        extra = 2, value = first & 0x0F, minimum = 0x800;
    } else if (first >= 0xF0 && first <= 0xF4) {
        extra = 3, value = first & 0x07, minimum = 0x10000;
    } else {
        // Continuation bytes land here, as do C0 and C1, which could only start overlong forms,
        // and F5 upward, which would pass U+10FFFF.
        ++pos;
        return kReplacementCharacter;
    }
    // A sequence cut off by the end of the text gives up only its first byte.
    if (text.size() - pos < static_cast<std::size_t>(extra) + 1) {
        ++pos;
        return kReplacementCharacter;
    }
    for (int i = 1; i <= extra; ++i) {
        const unsigned char next = byte(pos + i);
        if ((next & 0xC0) != 0x80) {
            // Skipping just one byte keeps what follows: E2 41 42 gives U+FFFD, then A and B.
            ++pos;
            return kReplacementCharacter;
        }
        // Each byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        value = (value << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are no characters.
    if (value < minimum || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) {
        ++pos;
        return kReplacementCharacter;
    }
    pos += extra + 1;
    return value;
}

std::size_t ValidSequenceLength(std::string_view text, std::size_t pos)
{
    std::size_t end = pos;
    const char32_t c = DecodeUtf8(text, end);
    // U+FFFD itself is three bytes long; one byte is an invalid one.
    return c == kReplacementCharacter && end == pos + 1 ? 0 : end - pos;
}

void AppendUtf8(std::string& text, char32_t c)
{
    if (c < 0x80) {
        text += static_cast<char>(c);
    } else if (c < 0x800) {
        text += static_cast<char>(0xC0 | (c >> 6));
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        text += static_cast<char>(0xE0 | (c >> 12));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (c >> 18));
        text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::size_t Utf8Length(std::string_view text)
{
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < text.size(); ++count)
        DecodeUtf8(text, pos);
    return count;
}

std::string ValidUtf8(std::string_view text)
{
    std::string valid;
    // Only a first estimate, since each invalid byte grows to three.
    valid.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        if (const std::size_t length = ValidSequenceLength(text, pos)) {
            valid.append(text.substr(pos, length));
            pos += length;
        } else {
            AppendUtf8(valid, kReplacementCharacter);
            ++pos;
        }
    }
    return valid;
}

namespace {
std::size_t Units(char32_t c) { return c > 0xFFFF ? 2 : 1; }
} // namespace

std::size_t Utf16Offset(std::string_view utf8, std::size_t byteOffset)
{
    std::size_t units = 0;
    for (std::size_t pos = 0; pos < utf8.size() && pos < byteOffset;)
        units += Units(DecodeUtf8(utf8, pos));
    return units;
}

std::size_t Utf8Offset(std::string_view utf8, std::size_t utf16Offset)
{
    std::size_t pos = 0;
    for (std::size_t units = 0; pos < utf8.size();) {
        // Decodes on a copy so that pos stays at the start of a character that would overshoot:
        // for a four-byte character, offset 1 gives 0.
        std::size_t next = pos;
        units += Units(DecodeUtf8(utf8, next));
        if (units > utf16Offset)
            break;
        pos = next;
    }
    return pos;
}
