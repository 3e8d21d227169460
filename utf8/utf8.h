// UTF-8 text: characters, boundaries, repair, and places in its UTF-16 form. A byte that starts no
// valid sequence counts as one character of its own, so any byte string has a well-defined length.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

inline constexpr char32_t kReplacementCharacter = U'\uFFFD';

// Decodes the character at pos and moves pos past it; an invalid byte gives
// kReplacementCharacter and moves pos by one.
char32_t DecodeUtf8(std::string_view text, std::size_t& pos);
// The byte length of the valid character at pos, or 0 where an invalid byte stands.
std::size_t ValidSequenceLength(std::string_view text, std::size_t pos);
void AppendUtf8(std::string& text, char32_t character);

std::size_t Utf8Length(std::string_view text);
// The text with every invalid byte replaced by U+FFFD.
std::string ValidUtf8(std::string_view text);

// The same place in a text counted in UTF-16 units (what Windows and browsers count) and in
// bytes of its UTF-8 form; a byte that is no UTF-8 counts as U+FFFD, one unit. A byte offset
// inside a character counts that character; a unit offset between the two units of a character
// beyond U+FFFF counts as its start. Offsets past the end count as the end.
std::size_t Utf16Offset(std::string_view utf8, std::size_t byteOffset);
std::size_t Utf8Offset(std::string_view utf8, std::size_t utf16Offset);
