// A top-level window with dialog keyboard rules.
// Fl_X::ewmh_supported() tells whether a window manager runs.
#define FL_INTERNALS
#include "platform/form.h"

#include "backends/x11/fonts.h"
#include "backends/x11/form_window.h"
#include "backends/x11/window_manager.h"
#include "platform/accessibility.h"
#include "platform/application.h"
#include "platform/bitbtn.h"
#include "platform/edit.h"

#include <FL/Fl.H>
#include <FL/x.H>

#include <algorithm>
#include <cctype>

FormWindow::FormWindow(TForm& form)
    : Fl_Window(0, 0, 100, 100)
    , m_form(form)
{
    end();
    callback(
        [](Fl_Widget*, void* f) {
            // The close box asks to close; Esc never gets here (the form swallows it).
            if (Fl::event() == FL_CLOSE)
                static_cast<TForm*>(f)->Close();
        },
        &form);
}

int FormWindow::handle(int event)
{
    switch (event) {
    case FL_KEYBOARD:
    case FL_SHORTCUT:
        // Keys the focused control did not use: the dialog rules, never the toolkit's navigation.
        return m_form.DialogKey() ? 1 : 0;
    case FL_FOCUS:
        m_form.Activated();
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
    SetWindowNames(*this, m_form.Caption(), Application->Title());
    if (m_form.Sizeable())
        PlaceFrameAtPosition(*this, kMinimumWidth, kMinimumHeight, 0, 0);
    else
        PlaceFrameAtPosition(*this, w(), h(), w(), h());
}

void FormWindow::draw()
{
    Fl_Window::draw();
    accessibility::Painted();
}

TForm::TForm(TObject* owner)
    : m_owner(owner)
    , m_window(new FormWindow(*this))
{
}

TForm::~TForm()
{
    // Deleting the focused widget makes the toolkit look for a new focus in this window.
    m_releasing = true;
    accessibility::Destroyed(*this);
    m_window->hide();
    m_activeControl = nullptr;
    m_controls.clear(); // each control takes its widget out of the window first
    delete m_window;
}

void TForm::Show()
{
    m_window->show();
    accessibility::Shown(*this);
}

void TForm::Close()
{
    m_window->hide();
    accessibility::Closed(*this);
}

// The window lives until it is closed, also while the window manager has it minimised, on
// another workspace or unmapped during its own restart.
bool TForm::Showing() const { return m_window->shown(); }

TControl* TForm::FindControl(std::string_view name) const
{
    for (const auto& control : m_controls)
        if (control->Name() == name)
            return control.get();
    return nullptr;
}

void TForm::SetActiveControl(TControl* control)
{
    if (control == m_activeControl)
        return;
    if (m_activeControl)
        m_activeControl->DoExit();
    m_activeControl = control;
    if (control)
        control->DoEnter();
    // Which button answers Enter may have changed.
    for (const auto& c : m_controls)
        if (dynamic_cast<TBitBtn*>(c.get()))
            c->Widget()->redraw();
}

void TForm::NoteFocus(TControl* control)
{
    if (!m_releasing)
        SetActiveControl(control);
}

void TForm::Activated()
{
    if (m_releasing)
        return;
    TControl* target = m_activeControl;
    if (!target || !target->CanFocus()) {
        std::vector<TControl*> cycle = TabCycle(true);
        target = cycle.empty() ? nullptr : cycle.front();
    }
    if (target)
        target->Widget()->take_focus();
}

// Windowed controls in tab order.
std::vector<TControl*> TForm::TabCycle(bool tabStopsOnly) const
{
    std::vector<TControl*> cycle;
    for (const auto& c : m_controls)
        if (c->IsWindowed())
            cycle.push_back(c.get());
    std::stable_sort(cycle.begin(), cycle.end(),
        [](TControl* a, TControl* b) { return a->TabOrder() < b->TabOrder(); });
    std::erase_if(
        cycle, [&](TControl* c) { return !c->CanFocus() || (tabStopsOnly && !c->TabStop()); });
    return cycle;
}

void TForm::Navigate(bool forward, bool tabStopsOnly)
{
    std::vector<TControl*> cycle = TabCycle(tabStopsOnly);
    if (cycle.empty())
        return;
    // Start from the active control's place in tab order, even when it is no stop itself.
    int order = m_activeControl ? m_activeControl->TabOrder() : -1;
    TControl* target = nullptr;
    if (forward) {
        auto next = std::find_if(
            cycle.begin(), cycle.end(), [&](TControl* c) { return c->TabOrder() > order; });
        target = next != cycle.end() ? *next : cycle.front();
    } else {
        auto previous = std::find_if(
            cycle.rbegin(), cycle.rend(), [&](TControl* c) { return c->TabOrder() < order; });
        target = previous != cycle.rend() ? *previous : cycle.back();
    }
    FocusByKeyboard(target);
}

void TForm::FocusByKeyboard(TControl* control)
{
    // The focus event records the control as the active one; a field selects all its text
    // also when the focus stays where it was.
    control->Widget()->take_focus();
    if (auto* edit = dynamic_cast<TEdit*>(control))
        edit->SelectAll();
}

TBitBtn* TForm::FindButton(const std::function<bool(const TBitBtn&)>& matches) const
{
    for (const auto& c : m_controls)
        if (auto* button = dynamic_cast<TBitBtn*>(c.get()); button && matches(*button))
            return button;
    return nullptr;
}

bool TForm::DialogKey()
{
    int key = Fl::event_key();
    int state = Fl::event_state();
    bool shift = state & FL_SHIFT, ctrl = state & FL_CTRL, alt = state & FL_ALT;
    auto* activeButton = dynamic_cast<TBitBtn*>(m_activeControl);

    switch (key) {
    case FL_Tab:
        if (!ctrl && !alt)
            Navigate(!shift, true);
        return true;
    case FL_Enter:
    case FL_KP_Enter:
        if (!shift && !ctrl && !alt) {
            TBitBtn* target = activeButton
                ? activeButton
                : FindButton([](const TBitBtn& b) { return b.Default() && b.CanFocus(); });
            if (target)
                Application->Dispatch([target] { target->Click(); });
        }
        return true;
    case FL_Escape:
        return true;
    case FL_Left:
    case FL_Up:
    case FL_Right:
    case FL_Down:
        // Arrows move between controls only from a button; in a field they move the caret.
        if (activeButton && !ctrl && !alt)
            Navigate(key == FL_Right || key == FL_Down, false);
        return true;
    }

    // Accelerators: with Alt anywhere, alone only while a button (which takes no text) has focus.
    // The keyboard focus itself decides here: after SetActiveControl it may still be on a button.
    bool onButton = FindButton([](const TBitBtn& b) { return Fl::focus() == b.Widget(); });
    if (key < 128 && std::isalnum(key) && !ctrl && (alt || onButton)) {
        char letter = static_cast<char>(std::toupper(key));
        if (auto* button = FindButton(
                [letter](const TBitBtn& b) { return b.CanFocus() && b.Accelerator() == letter; })) {
            Application->Dispatch([button] { button->Click(); });
            return true;
        }
    }
    return false;
}
