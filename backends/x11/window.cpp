// The toolkit window behind a form.
// Fl_X::ewmh_supported() tells whether a window manager runs.
#define FL_INTERNALS
#include "backends/x11/window.h"

#include "backends/x11/fonts.h"
#include "backends/x11/toolkit_version.h"
#include "backends/x11/window_manager.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/x.H>

#include <cctype>

// Fl_X is the toolkit's private window record; from 1.4 on, the public route is
// Fl::screen_driver() and its window manager check, or reading _NET_SUPPORTING_WM_CHECK.
QUILLARK_TOOLKIT_INTERNAL("Fl_X::ewmh_supported in backends/x11/window.cpp");

KeyStroke StrokeFromEvent()
{
    KeyStroke stroke;
    const int key = Fl::event_key();
    const int state = Fl::event_state();
    stroke.shift = state & FL_SHIFT;
    stroke.ctrl = state & FL_CTRL;
    stroke.alt = state & FL_ALT;
    switch (key) {
    case FL_Tab:
        stroke.key = KeyStroke::Tab;
        break;
    case FL_Enter:
    case FL_KP_Enter:
        stroke.key = KeyStroke::Enter;
        break;
    case FL_Escape:
        stroke.key = KeyStroke::Escape;
        break;
    case FL_Left:
        stroke.key = KeyStroke::Left;
        break;
    case FL_Up:
        stroke.key = KeyStroke::Up;
        break;
    case FL_Right:
        stroke.key = KeyStroke::Right;
        break;
    case FL_Down:
        stroke.key = KeyStroke::Down;
        break;
    case ' ':
        stroke.key = KeyStroke::Space;
        break;
    default:
        // Letter keys are reported by their lower-case symbol, whatever the shift state.
        if (key < 128 && std::isalnum(key))
            stroke.letter = static_cast<char>(std::toupper(key));
        break;
    }
    return stroke;
}

FormWindow::FormWindow(backend::Window& owner)
    : Fl_Window(0, 0, 100, 100)
    , m_owner(owner)
{
    end();
    callback(
        [](Fl_Widget*, void* window) {
            // The close box asks to close; Esc never gets here (the form swallows it).
            if (Fl::event() == FL_CLOSE)
                static_cast<backend::Window*>(window)->CloseRequested();
        },
        &owner);
}

int FormWindow::handle(int event)
{
    switch (event) {
    case FL_KEYBOARD:
    case FL_SHORTCUT:
        // Keys the focused control did not use: the dialog rules, never the toolkit's navigation.
        return m_owner.DialogKey(StrokeFromEvent()) ? 1 : 0;
    case FL_FOCUS:
        m_owner.Activated();
        return 1;
    case FL_SHOW: {
        int used = Fl_Window::handle(event);
        // Without a window manager nobody else gives the mapped window the keyboard.
        if (shown() && m_focusWhenMapped) {
            m_focusWhenMapped = false;
            XSetInputFocus(fl_display, fl_xid(this), RevertToParent, CurrentTime);
        }
        return used;
    }
    }
    return Fl_Window::handle(event);
}

void FormWindow::show()
{
    if (shown()) {
        Fl_Window::show();
        return;
    }
    // Asked before the window exists (the answer is kept), so that no round trip sends the map
    // request ahead of the settings that follow it.
    m_focusWhenMapped = !Fl_X::ewmh_supported();
    Fl_Window::show();
    SetWindowNames(*this, label() ? label() : "", m_taskbarName);
    if (m_corner)
        PlaceFrameAtPosition(*this, m_minimumWidth, m_minimumHeight, 0, 0);
    else
        PlaceFrameAtPosition(*this, w(), h(), w(), h());
}

void FormWindow::draw()
{
    Fl_Window::draw();
    m_owner.Painted();
}

void FormWindow::SetClientSize(int width, int height)
{
    // The controls keep their places and sizes; the layer places each of them itself.
    Fl_Widget* grows = resizable();
    resizable(nullptr);
    size(width, height);
    if (m_corner)
        m_corner->position(width, height);
    resizable(grows);
    init_sizes();
}

void FormWindow::SetColor(TColor c) { color(ToolkitColor(c)); }

void FormWindow::SetSizeable(bool sizeable, int minimumWidth, int minimumHeight)
{
    if (!sizeable || m_corner)
        return;
    // Controls keep their places when the window grows: the only resizable part is an empty
    // box in the bottom right corner.
    m_minimumWidth = minimumWidth;
    m_minimumHeight = minimumHeight;
    m_corner = new Fl_Box(w(), h(), 0, 0);
    add(m_corner);
    resizable(m_corner);
    size_range(minimumWidth, minimumHeight);
}

// The toolkit's shown() only reads, but is not declared const.
bool FormWindow::Showing() const { return const_cast<FormWindow*>(this)->shown(); }

bool FormWindow::HasKeyboard() const { return Fl::focus() && Fl::focus()->top_window() == this; }

std::unique_ptr<backend::ControlPeer> FormWindow::CreateLabel(backend::Label& label)
{
    return NewLabelView(*this, label);
}

std::unique_ptr<backend::FieldPeer> FormWindow::CreateField(backend::Field& field)
{
    return NewFieldView(*this, field);
}

std::unique_ptr<backend::ControlPeer> FormWindow::CreateShape(backend::Shape& shape)
{
    return NewShapeView(*this, shape);
}

std::unique_ptr<backend::ControlPeer> FormWindow::CreateButton(backend::Button& button)
{
    return NewButtonView(*this, button);
}
