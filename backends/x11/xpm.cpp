// XPM pictures as the toolkit takes them.
#include "backends/x11/xpm.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <strings.h>

namespace {

// Copies a picture's lines, rewrites its colour lines and hands the toolkit a null-terminated
// array of pointers into the copies. The header's counts tell which lines are colours and, for a
// bare array, how many strings there are. The pointers are gathered last, once the strings no
// longer change.
struct Header {
    long height = 0, colours = 0, charsPerPixel = 0;
};

// "width height colours chars-per-pixel"
Header ReadHeader(const char* line)
{
    char* end = nullptr;
    // The width is read only to move end past it; a field missing from the line reads as 0.
    std::strtol(line, &end, 10);
    Header header;
    header.height = std::strtol(end, &end, 10);
    header.colours = std::strtol(end, &end, 10);
    header.charsPerPixel = std::strtol(end, &end, 10);
    return header;
}

// The next word of text from pos, moving pos past it.
std::string_view NextWord(std::string_view text, std::size_t& pos)
{
    pos = text.find_first_not_of(" \t", pos);
    if (pos == std::string_view::npos)
        return (pos = text.size(), std::string_view());
    const std::size_t end = std::min(text.find_first_of(" \t", pos), text.size());
    std::string_view word = text.substr(pos, end - pos);
    pos = end;
    return word;
}

// A colour line is the pixel's characters, then keys with values; the toolkit reads the "c" one.
void WriteTransparentLocally(std::string& line, std::size_t charsPerPixel)
{
    // Taken by count, since a pixel's characters may themselves be blanks.
    std::string written = line.substr(0, charsPerPixel);
    for (std::size_t pos = charsPerPixel; pos < line.size();) {
        const std::string_view key = NextWord(line, pos), value = NextWord(line, pos);
        if (key.empty() || value.empty())
            break;
        const bool none = value.size() == 4 && strncasecmp(value.data(), "None", 4) == 0;
        written.append(" ").append(key).append(" ").append(
            key == "c" && none ? std::string_view("#transparent") : value);
    }
    // The keys and values are views into line, so it is replaced only after the loop.
    line = written;
}

} // namespace

ToolkitXpm::ToolkitXpm(std::vector<std::string> lines)
    : m_lines(std::move(lines))
{
    if (!m_lines.empty()) {
        const Header header = ReadHeader(m_lines[0].c_str());
        const long last = std::min(header.colours, static_cast<long>(m_lines.size()) - 1);
        for (long i = 1; header.charsPerPixel > 0 && i <= last; ++i)
            WriteTransparentLocally(m_lines[i], static_cast<std::size_t>(header.charsPerPixel));
    }
    for (const std::string& line : m_lines)
        m_data.push_back(line.c_str());
    m_data.push_back(nullptr);
}

ToolkitXpm::ToolkitXpm(const char* const* xpm)
    : ToolkitXpm([xpm] {
        const Header header = ReadHeader(xpm[0]);
        // A bare array carries no length: "16 16 3 1" means 1 + 3 + 16 = 20 strings to copy.
        return std::vector<std::string>(xpm, xpm + 1 + header.colours + header.height);
    }())
{
}
