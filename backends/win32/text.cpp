// Text between the layer's UTF-8 and the system's UTF-16.
#include "backends/win32/text.h"

#include <windows.h>

namespace win32 {

// Each conversion runs twice: once to learn the length, once to fill a string of exactly that
// size.
std::wstring Wide(std::string_view utf8)
{
    // The system's call fails on a length of zero.
    if (utf8.empty())
        return {};
    const int size = static_cast<int>(utf8.size());
    // With an explicit length, no terminator is needed or counted.
    const int units = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring wide(static_cast<size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), units);
    return wide;
}

std::string Narrow(std::wstring_view utf16)
{
    if (utf16.empty())
        return {};
    const int size = static_cast<int>(utf16.size());
    // The byte count differs from the unit count: the single unit of "€" becomes three bytes.
    const int bytes
        = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, narrow.data(), bytes, nullptr, nullptr);
    return narrow;
}

} // namespace win32
