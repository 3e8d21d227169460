// Text between the layer's UTF-8 and the system's UTF-16.
#include "backends/win32/text.h"

#include "utf8/utf8.h"

#include <windows.h>

#include <algorithm>

namespace win32 {

std::wstring Wide(std::string_view utf8)
{
    if (utf8.empty())
        return {};
    const int size = static_cast<int>(utf8.size());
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
    const int bytes
        = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, narrow.data(), bytes, nullptr, nullptr);
    return narrow;
}

int UnitsBefore(std::string_view utf8, int byteOffset)
{
    int units = 0;
    for (std::size_t pos = 0; pos < utf8.size() && static_cast<int>(pos) < byteOffset;)
        units += DecodeUtf8(utf8, pos) > 0xFFFF ? 2 : 1;
    return units;
}

int BytesBefore(std::wstring_view utf16, int unitOffset)
{
    const int end = std::min(unitOffset, static_cast<int>(utf16.size()));
    return static_cast<int>(Narrow(utf16.substr(0, static_cast<size_t>(std::max(end, 0)))).size());
}

} // namespace win32
