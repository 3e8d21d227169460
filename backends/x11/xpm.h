// XPM pictures as the toolkit takes them.
#pragma once

#include <string>
#include <vector>

// An XPM picture's lines, kept for the toolkit, which keeps pointers to them. The toolkit reads
// each colour through XParseColor, which asks the X server about every colour that is no
// "#rrggbb" number, and sets up Xlib's colour management the first time, two more round trips:
// so the transparent colour "None" is written as "#transparent", which Xlib refuses by itself
// and the toolkit then takes as transparent, as it takes "None".
class ToolkitXpm {
public:
    explicit ToolkitXpm(std::vector<std::string> lines);
    explicit ToolkitXpm(const char* const* xpm); // header, colours and rows
    const char* const* Data() const { return m_data.data(); }

private:
    std::vector<std::string> m_lines;
    std::vector<const char*> m_data;
};
