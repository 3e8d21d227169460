// The error box's design.
#include "components/errorbox.h"

#include "components/design.h"
#include "utf8/utf8.h"

#include <algorithm>
#include <cmath>

// Works out the error box's lines and rectangles from its text, the measured font and the work
// area, and draws nothing. LayOutBox takes one scale from the font's line height and wraps the
// message through WrapLines. The lines that remain set the box's size, and the button is placed
// from that size.
std::vector<std::string> WrapLines(
    const std::string& text, int maxWidth, const std::function<int(std::string_view)>& width)
{
    std::vector<std::string> lines;
    std::string line;
    // DecodeUtf8 advances pos, so each pass adds one whole character.
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t start = pos;
        DecodeUtf8(text, pos);
        const std::size_t added = pos - start;
        line.append(text, start, added);
        if (width(line) <= maxWidth)
            continue;
        const std::size_t before = line.size() - added; // where the new character begins
        const std::size_t blank = before > 0 ? line.rfind(' ', before - 1) : std::string::npos;
        // The blank stays on the finished line: if "ab cd" overflows at "d", "ab " is stored and
        // "cd" carries on. A blank at index 0 is passed over, as it would leave a line holding
        // nothing else.
        std::size_t cut = blank != std::string::npos && blank > 0 ? blank + 1 : before;
        if (cut == 0)
            cut = line.size(); // one character wider than the box stays on its own line
        lines.push_back(line.substr(0, cut));
        line.erase(0, cut);
    }
    // Added even when empty, so an empty message still gives one line.
    lines.push_back(line);
    return lines;
}

backend::BoxLayout LayOutBox(const ErrorBox& box, backend::Platform& platform)
{
    namespace metric = design::box;
    backend::BoxLayout layout;
    layout.caption = ValidUtf8(box.caption);
    layout.message = ValidUtf8(box.message);
    layout.font = FontForScreen(TFont {}, design::kDpi, platform.ScreenDpi());
    const TFont& font = layout.font;
    const int lineHeight = platform.TextHeight(font);
    const double ratio = double(lineHeight) / design::kTextHeight;
    auto scaled = [ratio](int designed) { return static_cast<int>(std::lround(designed * ratio)); };
    auto width = [&](std::string_view text) { return platform.TextWidth(font, text); };

    const TRect screen = platform.WorkArea();
    layout.lines = WrapLines(layout.message,
        std::max(scaled(metric::kMinimumWrapWidth),
            screen.width * 3 / 4 - scaled(metric::kTextLeft + metric::kRightMargin)),
        width);
    // One line stays even on a very low work area; lines past the limit are dropped without a
    // mark.
    const int maxLines = std::max(1, (screen.height - scaled(metric::kAboveAndBelow)) / lineHeight);
    if (static_cast<int>(layout.lines.size()) > maxLines)
        layout.lines.resize(static_cast<std::size_t>(maxLines));
    layout.lineHeight = lineHeight;

    // Measured after the cut, so dropped lines do not widen the box.
    int textWidth = 0;
    for (const std::string& line : layout.lines)
        textWidth = std::max(textWidth, width(line));
    const int iconSize = scaled(metric::kIconSize);
    // A short message still takes the icon's height.
    const int textHeight = std::max(iconSize, static_cast<int>(layout.lines.size()) * lineHeight);
    const int boxWidth = std::max(textWidth + scaled(metric::kTextLeft + metric::kRightMargin),
        scaled(metric::kMinimumWidth));
    const int boxHeight = textHeight + scaled(metric::kBelowText);
    // The frame is in screen coordinates; the rectangles below count from the box's own corner.
    layout.frame = { screen.left + (screen.width - boxWidth) / 2,
        screen.top + (screen.height - boxHeight) / 2, boxWidth, boxHeight };
    layout.icon = { scaled(metric::kMargin), scaled(metric::kMargin), iconSize, iconSize };
    layout.text = { scaled(metric::kTextLeft),
        scaled(metric::kMargin) + std::max(0, (iconSize - textHeight) / 2), textWidth, textHeight };
    const int buttonWidth = scaled(metric::kButtonWidth);
    layout.ok = { (boxWidth - buttonWidth) / 2, boxHeight - scaled(metric::kButtonTopFromBottom),
        buttonWidth, scaled(metric::kButtonHeight) };

    // The cross as drawn on the designed 32-pixel icon, in proportion.
    auto at = [iconSize](int designed) { return designed * iconSize / metric::kIconSize; };
    layout.cross[0] = { at(10), at(10), at(21), at(21) };
    layout.cross[1] = { at(21), at(10), at(10), at(21) };
    // Integer division would give 0 for an icon under 11 pixels, hence the minimum of 1.
    layout.crossWidth = std::max(1, at(3));
    return layout;
}
