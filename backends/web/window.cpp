// The form's window on the page.
#include "backends/web/window.h"

#include <algorithm>

namespace web {

FormWindow::FormWindow(backend::Window& owner)
    : m_owner(owner)
{
    qk_window(Id());
}

FormWindow::~FormWindow() { qk_remove(Id()); }

void FormWindow::Added(
    backend::ControlPeer& peer, backend::Control& owner, ElementKind kind, int id)
{
    m_controls.push_back({ &peer, &owner, kind, id });
}

void FormWindow::Removed(backend::ControlPeer& peer)
{
    std::erase_if(m_controls, [&peer](const Placed& placed) { return placed.peer == &peer; });
}

void FormWindow::SetCaption(const std::string& caption) { SetText(Id(), caption); }

// The page's title: the browser's tab and the window list show it.
void FormWindow::SetTaskbarName(const std::string& name)
{
    qk_title(name.data(), static_cast<int>(name.size()));
}

// A page has no screen position to give: the window stands in the middle of the page.
void FormWindow::SetPosition(int, int) { }

void FormWindow::SetClientSize(int width, int height)
{
    m_width = width;
    m_height = height;
    qk_window_client(Id(), width, height, Rgb(m_color));
}

void FormWindow::SetColor(TColor color)
{
    m_color = color;
    qk_window_client(Id(), m_width, m_height, Rgb(color));
}

// A page's window keeps its size: the page around it is what the player resizes.
void FormWindow::SetSizeable(bool, int, int) { }

void FormWindow::Show()
{
    m_shown = true;
    for (const Placed& placed : m_controls)
        placed.peer->Repaint();
    NameFields();
    qk_window_show(Id(), true);
    // The page has the keyboard as it shows the window.
    m_owner.Activated();
}

void FormWindow::Hide() { qk_window_show(Id(), false); }

bool FormWindow::Showing() const { return qk_window_showing(Id()); }

bool FormWindow::HasKeyboard() const { return qk_has_keyboard(Id()); }

TRect FormWindow::ScreenBounds() const
{
    int r[4] = {};
    qk_client_bounds(Id(), r);
    return { r[0], r[1], r[2], r[3] };
}

std::unique_ptr<backend::ControlPeer> FormWindow::CreateLabel(backend::Label& label)
{
    return NewLabel(*this, label);
}

std::unique_ptr<backend::FieldPeer> FormWindow::CreateField(backend::Field& field)
{
    return NewField(*this, field);
}

std::unique_ptr<backend::ControlPeer> FormWindow::CreateShape(backend::Shape& shape)
{
    return NewShape(*this, shape);
}

std::unique_ptr<backend::ControlPeer> FormWindow::CreateButton(backend::Button& button)
{
    return NewButton(*this, button);
}

int FormWindow::Handle(Event event, int a, int b)
{
    switch (event) {
    case kClose:
        m_owner.CloseRequested();
        break;
    case kActivate:
        m_owner.Activated();
        break;
    case kKey:
        // A key while no control has the focus.
        return m_owner.DialogKey(StrokeFrom(a, b));
    default:
        break;
    }
    return 0;
}

void FormWindow::NameFields()
{
    for (const Placed& field : m_controls) {
        if (field.kind != kFieldElement)
            continue;
        const accessibility::Node* label = field.owner->Accessible().LabelledBy();
        auto naming = std::find_if(m_controls.begin(), m_controls.end(), [label](const Placed& p) {
            return p.kind == kLabelElement && &p.owner->Accessible() == label;
        });
        if (label && naming != m_controls.end())
            SetAttribute(field.id, "aria-labelledby", naming->owner->Name());
        else
            RemoveAttribute(field.id, "aria-labelledby");
    }
}

KeyStroke StrokeFrom(int key, int modifiers)
{
    KeyStroke stroke;
    stroke.key = static_cast<KeyStroke::Key>(std::clamp(key & 0xff, 0, int(KeyStroke::Other)));
    const int letter = key >> 8;
    if ((letter >= 'A' && letter <= 'Z') || (letter >= '0' && letter <= '9'))
        stroke.letter = static_cast<char>(letter);
    stroke.shift = modifiers & 1;
    stroke.ctrl = modifiers & 2;
    stroke.alt = modifiers & 4;
    return stroke;
}

} // namespace web
