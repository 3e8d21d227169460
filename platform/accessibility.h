// What the layer tells a screen reader: each control reports its changes here, and this passes
// them to the accessibility module (access/), which is loaded only when an accessibility bus
// runs. Until then every call is one test of a pointer.
#pragma once

#include <string>

namespace accessibility {
class Sink;
}
class Fl_Widget;
class Fl_Window;
class TControl;
class TForm;
class TLabel;

namespace accessibility {

extern accessibility::Sink* g_sink; // the loaded module, or null
extern bool g_armed; // the main window's first paint starts the search for a bus

// The error box's parts while it shows.
struct ErrorBoxView {
    Fl_Window* window;
    Fl_Widget* icon;
    Fl_Widget* message;
    Fl_Widget* ok;
    const std::string* caption;
    const std::string* text;
};

namespace detail {
    void Painted();
    void Shown(TControl& control);
    void Shown(TForm& form);
    void Hidden(TControl& control);
    void Destroyed(TControl& control);
    void Closed(TForm& form);
    void Destroyed(TForm& form);
    void NameChanged(TControl& control);
    void TextChanged(TControl& control, const std::string& before);
    void CaretMoved(TControl& control, bool selection);
    void BoundsChanged(TControl& control);
    void FocusMoved();
    void Written(TLabel& label);
    void BoxShown(const ErrorBoxView& box);
    void BoxClosed();
} // namespace detail

// The program's main loop is about to run: after the main window's first paint, look for an
// accessibility bus (unless NO_AT_BRIDGE=1), now or whenever one starts later.
void StartAfterFirstPaint();
// The main loop ended: the module leaves the bus before the windows go.
void Stop();

inline void Painted()
{
    if (g_armed)
        detail::Painted();
}
// A control became visible or hidden, or goes for good.
inline void Shown(TControl& control)
{
    if (g_sink)
        detail::Shown(control);
}
inline void Hidden(TControl& control)
{
    if (g_sink)
        detail::Hidden(control);
}
inline void Destroyed(TControl& control)
{
    if (g_sink)
        detail::Destroyed(control);
}
// A window opened, closed, or goes for good.
inline void Shown(TForm& form)
{
    if (g_sink)
        detail::Shown(form);
}
inline void Closed(TForm& form)
{
    if (g_sink)
        detail::Closed(form);
}
inline void Destroyed(TForm& form)
{
    if (g_sink)
        detail::Destroyed(form);
}
// A caption, or what a control's name is made of (a shape's colour), changed.
inline void NameChanged(TControl& control)
{
    if (g_sink)
        detail::NameChanged(control);
}
// A field's text or a label's caption changed; `before` is what it was.
inline void TextChanged(TControl& control, const std::string& before)
{
    if (g_sink)
        detail::TextChanged(control, before);
}
// A field's caret moved; `selection`: the selected text changed as well.
inline void CaretMoved(TControl& control, bool selection)
{
    if (g_sink)
        detail::CaretMoved(control, selection);
}
inline void BoundsChanged(TControl& control)
{
    if (g_sink)
        detail::BoundsChanged(control);
}
// The keyboard focus moved, or a window gained or lost it.
inline void FocusMoved()
{
    if (g_sink)
        detail::FocusMoved();
}
// The program wrote a label's caption, changed or not: a message line says it again.
inline void Written(TLabel& label)
{
    if (g_sink)
        detail::Written(label);
}
inline void BoxShown(const ErrorBoxView& box)
{
    if (g_sink)
        detail::BoxShown(box);
}
inline void BoxClosed()
{
    if (g_sink)
        detail::BoxClosed();
}

} // namespace accessibility
