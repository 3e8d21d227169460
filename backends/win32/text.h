// Text between the layer's UTF-8 and the system's UTF-16.
#pragma once

#include <string>
#include <string_view>

namespace win32 {

std::wstring Wide(std::string_view utf8); // bytes that are no UTF-8 become U+FFFD
std::string Narrow(std::wstring_view utf16); // lone surrogates become U+FFFD

} // namespace win32
