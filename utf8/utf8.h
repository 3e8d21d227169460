// UTF-8 text: characters, boundaries and repair. A byte that starts no valid sequence counts as
// one character of its own, so any byte string has a well-defined length.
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
