// A top-level window with dialog keyboard rules.
#include "components/form.h"

#include "components/runtime.h"

#include <algorithm>

TForm::TForm(TObject* owner)
    : m_owner(owner)
    , m_peer(runtime::Platform().CreateFormWindow(*this))
{
}

TForm::~TForm()
{
    // Taking the focused control away makes the platform look for a new focus in this window.
    m_releasing = true;
    runtime::Observer().Destroyed(*this);
    m_peer->Hide();
    m_activeControl = nullptr;
    m_controls.clear(); // each control takes its native side out of the window first
    m_peer.reset();
}

TRect KeptOnWorkArea(TRect frame, const TRect& area)
{
    auto kept = [](int start, int size, int areaStart, int areaSize) {
        return std::max(areaStart, std::min(start, areaStart + areaSize - size));
    };
    frame.left = kept(frame.left, frame.width, area.left, area.width);
    frame.top = kept(frame.top, frame.height, area.top, area.height);
    return frame;
}

void TForm::Show()
{
    // The designed position, unless the window (grown on a denser screen) would leave the work
    // area there.
    const backend::FrameExtents frame = m_peer->Frame();
    const TRect placed = KeptOnWorkArea({ m_left, m_top, frame.left + m_clientWidth + frame.right,
                                            frame.top + m_clientHeight + frame.bottom },
        runtime::Platform().WorkArea());
    m_peer->SetPosition(placed.left, placed.top);
    m_peer->Show();
    runtime::Observer().Shown(*this);
}

void TForm::Close()
{
    m_peer->Hide();
    runtime::Observer().Closed(*this);
    runtime::Closed(*this);
}

void TForm::Painted() { runtime::Painted(); }

accessibility::Node& TForm::Accessible() { return runtime::NodeFor(*this); }

// The window lives until it is closed, also while the window manager has it minimised, on
// another workspace or unmapped during its own restart.
bool TForm::Showing() const { return m_peer->Showing(); }

TControl* TForm::FindControl(std::string_view name) const
{
    for (const auto& control : m_controls)
        if (control->Name() == name)
            return control.get();
    return nullptr;
}

TControl* TForm::FindControl(const std::function<bool(const TControl&)>& matches) const
{
    for (const auto& control : m_controls)
        if (matches(*control))
            return control.get();
    return nullptr;
}

TControl* TForm::FocusedControl() const
{
    return FindControl([](const TControl& c) { return c.Focused(); });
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
    for (const auto& c : m_controls)
        c->ActiveControlChanged();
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
        target->Peer()->TakeFocus();
}

// Windowed controls in tab order.
std::vector<TControl*> TForm::TabCycle(bool tabStopsOnly) const
{
    std::vector<TControl*> cycle;
    for (const auto& c : m_controls)
        if (c->IsWindowed())
            cycle.push_back(c.get());
    // By tab order, equals as they were made: a few controls, put in place one by one.
    for (auto at = cycle.begin(); at != cycle.end(); ++at)
        std::rotate(std::upper_bound(cycle.begin(), at, *at,
                        [](TControl* a, TControl* b) { return a->TabOrder() < b->TabOrder(); }),
            at, at + 1);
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
    // The focus report records the control as the active one; a field selects all its text
    // also when the focus stays where it was.
    control->Peer()->TakeFocus();
    control->EnteredByKeyboard();
}

bool TForm::DialogKey(const KeyStroke& stroke)
{
    if (runtime::BoxUp())
        return true;
    const bool plain = !stroke.shift && !stroke.ctrl && !stroke.alt;
    TControl* activeButton
        = m_activeControl && m_activeControl->IsButton() ? m_activeControl : nullptr;

    switch (stroke.key) {
    case KeyStroke::Tab:
        if (!stroke.ctrl && !stroke.alt)
            Navigate(!stroke.shift, true);
        return true;
    case KeyStroke::Enter:
        if (plain) {
            TControl* target = activeButton
                ? activeButton
                : FindControl([](const TControl& c) { return c.IsDefault() && c.CanFocus(); });
            if (target)
                runtime::Dispatch([target] { target->Click(); });
        }
        return true;
    case KeyStroke::Escape:
        return true;
    case KeyStroke::Left:
    case KeyStroke::Up:
    case KeyStroke::Right:
    case KeyStroke::Down:
        // Arrows move between controls only from a button; in a field they move the caret.
        if (activeButton && !stroke.ctrl && !stroke.alt)
            Navigate(stroke.key == KeyStroke::Right || stroke.key == KeyStroke::Down, false);
        return true;
    case KeyStroke::Space:
    case KeyStroke::Other:
        break;
    }

    // Accelerators: with Alt anywhere, alone only while a button (which takes no text) has focus.
    // The keyboard focus itself decides here: after SetActiveControl it may still be on a button.
    TControl* focused = FocusedControl();
    const bool onButton = focused && focused->IsButton();
    if (stroke.letter && !stroke.ctrl && (stroke.alt || onButton)) {
        const char letter = stroke.letter;
        if (TControl* button = FindControl([letter](const TControl& c) {
                return c.CanFocus() && c.Accelerator() == letter;
            })) {
            runtime::Dispatch([button] { button->Click(); });
            return true;
        }
    }
    return false;
}
