// The application-modal error box, drawn by the program: a stop icon, the message and OK.
#include "backends/x11/box.h"

#include "backends/x11/button_release.h"
#include "backends/x11/fonts.h"
#include "backends/x11/window_manager.h"
#include "components/errorbox.h"
#include "components/runtime.h"
#include "utf8/utf8.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// The box as designed: the classic dialog font at 96 pixels per inch, whose text is 13 pixels
// tall; every size below is in designed pixels and grows with the text on a denser screen.
const TFont kDesignedFont;
constexpr int kDesignedDpi = 96, kDesignedTextHeight = 13;
constexpr int kMargin = 16, kIconSize = 32, kTextLeft = 60, kButtonWidth = 75, kButtonHeight = 23;
constexpr int kButtonTopFromBottom = 36;
constexpr int kMinimumWidth = 150, kMinimumWrapWidth = 200;

struct Metrics {
    TFont font;
    double ratio;
    int operator()(int designed) const { return static_cast<int>(std::lround(designed * ratio)); }
};

Metrics MetricsForScreen()
{
    TFont font = FontForScreen(kDesignedFont, kDesignedDpi, ScreenDpi());
    return { font, double(TextHeight(font)) / kDesignedTextHeight };
}

// Breaks the message into lines no wider than maxWidth, at blanks where possible, and never
// inside a character.
std::vector<std::string> WrapLines(const std::string& text, const TFont& font, int maxWidth)
{
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t start = pos;
        DecodeUtf8(text, pos);
        const std::size_t added = pos - start;
        line.append(text, start, added);
        if (TextWidth(font, line) <= maxWidth)
            continue;
        const std::size_t before = line.size() - added; // where the new character begins
        const std::size_t blank = before > 0 ? line.rfind(' ', before - 1) : std::string::npos;
        std::size_t cut = blank != std::string::npos && blank > 0 ? blank + 1 : before;
        if (cut == 0)
            cut = line.size(); // one character wider than the box stays on its own line
        lines.push_back(line.substr(0, cut));
        line.erase(0, cut);
    }
    lines.push_back(line);
    return lines;
}

// A plain OK button that also answers Enter, as message boxes do.
class OkButton : public Fl_Button {
public:
    OkButton(int x, int y, int w, int h)
        : Fl_Button(x, y, w, h, "OK")
    {
    }
    int handle(int event) override
    {
        if (event == FL_SHORTCUT
            && (Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter)) {
            do_callback();
            return 1;
        }
        if (event == FL_RELEASE)
            ReleaseOnlyOver(*this);
        return Fl_Button::handle(event);
    }
};

class StopIcon : public Fl_Widget {
public:
    StopIcon(int x, int y, int size)
        : Fl_Widget(x, y, size, size)
    {
    }
    void draw() override
    {
        const int size = w();
        auto at = [size](int designed) { return designed * size / kIconSize; };
        fl_color(FL_RED);
        fl_pie(x(), y(), size, size, 0, 360);
        fl_color(FL_BLACK);
        fl_arc(x(), y(), size, size, 0, 360);
        fl_color(FL_WHITE);
        fl_line_style(FL_SOLID | FL_CAP_ROUND, std::max(1, at(3)));
        fl_line(x() + at(10), y() + at(10), x() + at(21), y() + at(21));
        fl_line(x() + at(21), y() + at(10), x() + at(10), y() + at(21));
        fl_line_style(0);
    }
};

class MessageText : public Fl_Widget {
public:
    MessageText(int x, int y, int w, int h, TFont font, std::vector<std::string> lines)
        : Fl_Widget(x, y, w, h)
        , m_font(std::move(font))
        , m_lines(std::move(lines))
    {
    }
    void draw() override
    {
        UseFont(m_font);
        fl_color(FL_BLACK);
        int baseline = y() + fl_height() - fl_descent();
        for (const std::string& line : m_lines) {
            // Plain text: a message may contain '@' or '&', which must show as typed.
            fl_draw(line.data(), static_cast<int>(line.size()), x(), baseline);
            baseline += fl_height();
        }
    }

private:
    TFont m_font;
    std::vector<std::string> m_lines;
};

// The box's parts for a screen reader, while it shows.
class BoxParts final : public backend::ErrorBoxPeer {
public:
    BoxParts(Fl_Window& box, Fl_Widget& icon, Fl_Widget& message, Fl_Button& ok)
        : m_box(box)
        , m_icon(icon)
        , m_message(message)
        , m_ok(ok)
    {
    }
    TRect ScreenBounds(Part part) const override
    {
        const Fl_Widget& w = Widget(part);
        if (&w == &m_box)
            return { m_box.x(), m_box.y(), m_box.w(), m_box.h() };
        return { m_box.x() + w.x(), m_box.y() + w.y(), w.w(), w.h() };
    }
    bool HasFocus(Part part) const override { return Fl::focus() == &Widget(part); }
    bool Active() const override { return Fl::focus() && Fl::focus()->top_window() == &m_box; }
    void PressOk() override { m_ok.do_callback(); }
    void FocusOk() override { m_ok.take_focus(); }

private:
    const Fl_Widget& Widget(Part part) const
    {
        switch (part) {
        case Part::Icon:
            return m_icon;
        case Part::Message:
            return m_message;
        case Part::Ok:
            return m_ok;
        case Part::Window:
            break;
        }
        return m_box;
    }

    Fl_Window& m_box;
    Fl_Widget& m_icon;
    Fl_Widget& m_message;
    Fl_Button& m_ok;
};

} // namespace

void ShowErrorBox(ErrorBox& shown, const Fl_Window* owner)
{
    const std::string& caption = shown.caption;
    const std::string& message = shown.message;
    const Metrics scaled = MetricsForScreen();
    const std::string validMessage = ValidUtf8(message);
    int screenX, screenY, screenW, screenH;
    Fl::screen_work_area(screenX, screenY, screenW, screenH);
    std::vector<std::string> lines = WrapLines(validMessage, scaled.font,
        std::max(scaled(kMinimumWrapWidth), screenW * 3 / 4 - scaled(kTextLeft + 20)));
    const int lineHeight = TextHeight(scaled.font);
    const int maxLines = std::max(1, (screenH - scaled(100)) / lineHeight);
    if (static_cast<int>(lines.size()) > maxLines)
        lines.resize(maxLines);

    int textWidth = 0;
    for (const std::string& line : lines)
        textWidth = std::max(textWidth, TextWidth(scaled.font, line));
    const int iconSize = scaled(kIconSize);
    const int textHeight = std::max(iconSize, static_cast<int>(lines.size()) * lineHeight);
    const int width = std::max(textWidth + scaled(kTextLeft + 20), scaled(kMinimumWidth));
    const int height = textHeight + scaled(70);

    auto box = std::make_unique<Fl_Window>(
        screenX + (screenW - width) / 2, screenY + (screenH - height) / 2, width, height);
    box->copy_label(ValidUtf8(caption).c_str());
    box->color(ToolkitColor(clBtnFace));
    auto* icon = new StopIcon(scaled(kMargin), scaled(kMargin), iconSize);
    auto* text = new MessageText(scaled(kTextLeft),
        scaled(kMargin) + std::max(0, (iconSize - textHeight) / 2), textWidth, textHeight,
        scaled.font, lines);
    const int buttonWidth = scaled(kButtonWidth), buttonHeight = scaled(kButtonHeight);
    auto* ok = new OkButton((width - buttonWidth) / 2, height - scaled(kButtonTopFromBottom),
        buttonWidth, buttonHeight);
    ToolkitFont font = ResolveFont(scaled.font);
    ok->labelfont(font.face);
    ok->labelsize(font.size);
    ok->callback([](Fl_Widget* w, void*) { w->window()->hide(); });
    box->end();
    box->set_modal(); // the toolkit disables every other window while this one shows
    Fl_Window* previous = Fl::focus() ? Fl::focus()->top_window() : nullptr;
    box->show();
    MarkAsModalDialog(*box, owner);
    SetWindowNames(*box, box->label(), box->label());
    ok->take_focus();
    shown.lines = lines;
    BoxParts parts(*box, *icon, *text, *ok);
    runtime::Observer().BoxShown(shown, parts);
    while (box->shown())
        Fl::wait();
    // The toolkit gives the keyboard back only with the next input event; a box closed
    // without one (by a screen reader's click) would leave no control with the focus.
    if (!Fl::focus() && previous && previous->shown())
        previous->take_focus();
    runtime::Observer().BoxClosed();
}
