// Text between the layer's UTF-8 and the system's UTF-16.
#pragma once

#include <string>
#include <string_view>

namespace win32 {

std::wstring Wide(std::string_view utf8); // bytes that are no UTF-8 become U+FFFD
std::string Narrow(std::wstring_view utf16); // lone surrogates become U+FFFD

// Positions in a text: a byte offset into its UTF-8 form and a unit offset into its UTF-16 form.
int UnitsBefore(std::string_view utf8, int byteOffset);
int BytesBefore(std::wstring_view utf16, int unitOffset);

} // namespace win32
