// The application-modal error box, drawn by the program: a stop icon, the message and OK.
#include "backends/x11/box.h"

#include "backends/x11/button_release.h"
#include "backends/x11/fonts.h"
#include "backends/x11/window_manager.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

#include <memory>
#include <vector>

namespace {

// A plain OK button that also answers Enter, as message boxes do.
class OkButton : public Fl_Button {
public:
    OkButton(int x, int y, int w, int h)
        : Fl_Button(x, y, w, h, "OK")
    {
    }
    int handle(int event) override
    {
        // The toolkit offers a key as FL_SHORTCUT when no widget has used it, so Enter closes the
        // box even if OK lacks the focus. Returning 1 marks the key as used.
        if (event == FL_SHORTCUT
            && (Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter)) {
            do_callback();
            return 1;
        }
        // Must come before the base class: with the value put back to 0, the base finds no press
        // to complete and skips the callback.
        if (event == FL_RELEASE)
            ReleaseOnlyOver(*this);
        return Fl_Button::handle(event);
    }
};

class StopIcon : public Fl_Widget {
public:
    explicit StopIcon(const backend::BoxLayout& layout)
        : Fl_Widget(layout.icon.left, layout.icon.top, layout.icon.width, layout.icon.height)
        , m_layout(layout)
    {
    }
    void draw() override
    {
        fl_color(FL_RED);
        fl_pie(x(), y(), w(), h(), 0, 360);
        fl_color(FL_BLACK);
        fl_arc(x(), y(), w(), h(), 0, 360);
        fl_color(FL_WHITE);
        fl_line_style(FL_SOLID | FL_CAP_ROUND, m_layout.crossWidth);
        // Stroke ends are offsets from the icon's own corner: with the icon at x 12, a stroke from
        // 9 starts at 21 in the window.
        for (const backend::BoxLayout::Stroke& s : m_layout.cross)
            fl_line(x() + s.fromX, y() + s.fromY, x() + s.toX, y() + s.toY);
        // The line style stays in force for whatever is drawn next, so the wide round pen is put
        // back to the default.
        fl_line_style(0);
    }

private:
    // Held by reference: the layout must outlive the widget, which holds because ShowBox destroys
    // the box before returning to its caller.
    const backend::BoxLayout& m_layout;
};

class MessageText : public Fl_Widget {
public:
    explicit MessageText(const backend::BoxLayout& layout)
        : Fl_Widget(layout.text.left, layout.text.top, layout.text.width, layout.text.height)
        , m_layout(layout)
    {
    }
    void draw() override
    {
        UseFont(m_layout.font);
        fl_color(FL_BLACK);
        // The height and descent are those of the current font, hence UseFont first. With y 20,
        // height 16 and descent 4, the first baseline is 32 and the next 48.
        int baseline = y() + fl_height() - fl_descent();
        for (const std::string& line : m_layout.lines) {
            // Plain text: a message may contain '@' or '&', which must show as typed.
            fl_draw(line.data(), static_cast<int>(line.size()), x(), baseline);
            baseline += fl_height();
        }
    }

private:
    const backend::BoxLayout& m_layout;
};

// The box's window, which reports its dismissal as it hides: events already queued behind the
// dismissing one go to the windows below before the box's own loop looks again.
class BoxWindow final : public Fl_Window {
public:
    BoxWindow(const TRect& frame, backend::Box& box)
        : Fl_Window(frame.left, frame.top, frame.width, frame.height)
        , m_box(box)
    {
    }
    void hide() override
    {
        // Read before hiding, which clears it. Closed is reported once the window is hidden, and a
        // hide() of a box not showing reports nothing.
        const bool shown = this->shown();
        Fl_Window::hide();
        if (shown)
            m_box.Closed();
    }

private:
    backend::Box& m_box;
};

// The box's parts for a screen reader, while it shows.
class BoxParts final : public backend::BoxPeer {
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
        // The window's position is already in screen coordinates, while its children's are
        // relative to it: a box at 300,200 with its icon at 12,11 gives 312,211. Without this case
        // the window's own position would be added twice.
        if (&w == &m_box)
            return { m_box.x(), m_box.y(), m_box.w(), m_box.h() };
        return { m_box.x() + w.x(), m_box.y() + w.y(), w.w(), w.h() };
    }
    bool HasFocus(Part part) const override { return Fl::focus() == &Widget(part); }
    bool Active() const override { return Fl::focus() && Fl::focus()->top_window() == &m_box; }
    // Takes the same path as a click: the callback hides the box, so Closed has run by the time
    // this returns.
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

void ShowBox(const backend::BoxLayout& layout, const Fl_Window* owner, backend::Box& shown)
{
    auto box = std::make_unique<BoxWindow>(layout.frame, shown);
    box->copy_label(layout.caption.c_str());
    box->color(ToolkitColor(clBtnFace));
    // The window's constructor made it the current group, so widgets created before end() become
    // its children and are deleted with it.
    auto* icon = new StopIcon(layout);
    auto* text = new MessageText(layout);
    auto* ok = new OkButton(layout.ok.left, layout.ok.top, layout.ok.width, layout.ok.height);
    ToolkitFont font = ResolveFont(layout.font);
    ok->labelfont(font.face);
    ok->labelsize(font.size);
    ok->callback([](Fl_Widget* w, void*) { w->window()->hide(); });
    box->end();
    box->set_modal(); // the toolkit disables every other window while this one shows
    box->show();
    MarkAsModalDialog(*box, owner);
    SetWindowNames(*box, box->label(), box->label());
    ok->take_focus();
    // Declared after the box, so these references go before the widgets they name.
    BoxParts parts(*box, *icon, *text, *ok);
    shown.Shown(parts);
    // Events and timers of the whole program run in here. If Shown has already led to a dismissal,
    // the loop ends at once.
    while (box->shown())
        Fl::wait();
}
