// Base of every control.
#include "components/control.h"

#include "components/runtime.h"

#include <cmath>

// The derived part is already gone here, so virtual calls on this control reach only the base
// versions; name, bounds and peer still exist until the body ends.
TControl::~TControl() { runtime::Observer().Destroyed(*this); }

void TControl::Attach(TContainer& parent, std::string name)
{
    // Parent and name come before the peer, because CreatePeer hands this control to the platform,
    // which may read them.
    m_parent = &parent;
    m_name = std::move(name);
    m_peer = CreatePeer(parent.Peer());
}

void TControl::SetBounds(int left, int top, int width, int height)
{
    const TRect bounds { left, top, width, height };
    // Unchanged bounds stop here, so neither the peer nor the observer hears of them.
    if (bounds == m_bounds)
        return;
    // The new bounds are stored first, so that peer and observer read them if they ask. Before
    // Attach there is no peer and they are only stored.
    m_bounds = bounds;
    if (m_peer)
        m_peer->SetBounds(bounds);
    runtime::Observer().BoundsChanged(*this);
}

void TControl::SetVisible(bool visible)
{
    // Unlike SetBounds, this does not compare with the old value: showing a visible control again
    // reports Shown again.
    m_visible = visible;
    if (m_peer)
        m_peer->SetVisible(visible);
    if (visible)
        runtime::Observer().Shown(*this);
    else
        runtime::Observer().Hidden(*this);
}

void TControl::SetFocus()
{
    // HasKeyboard keeps a control from pulling the focus into a window that does not hold the
    // keyboard. The parent is null until Attach, so it is tested before its use.
    if (CanFocus() && m_parent && m_parent->Peer().HasKeyboard() && !Focused())
        m_peer->TakeFocus();
}

void TControl::FocusArrived()
{
    // The form is told before the observer, so it already knows of the move when FocusMoved is
    // reported.
    if (m_parent)
        m_parent->NoteFocus(this);
    runtime::Observer().FocusMoved();
}

bool TControl::Keeps(const KeyStroke& key) const
{
    // True leaves the key to the control, false hands it to the dialog keyboard.
    if (!IsWindowed() || !Reachable())
        return false;
    switch (key.key) {
    case KeyStroke::Tab:
    case KeyStroke::Enter:
    case KeyStroke::Escape:
        return false;
    case KeyStroke::Space:
        return true;
    case KeyStroke::Left:
    case KeyStroke::Right:
    case KeyStroke::Up:
    case KeyStroke::Down:
        return !IsButton();
    case KeyStroke::Other:
        break;
    }
    // Alt+S in a field goes to the dialog keyboard as an accelerator, while Ctrl+Alt+S falls
    // through and stays with the field. A plain S also stays with a field, but not with a button.
    if (key.letter && key.alt && !key.ctrl)
        return false;
    return !IsButton();
}

bool TControl::Reachable() const { return !runtime::BoxUp(); }

accessibility::Node& TControl::Accessible() { return runtime::NodeFor(*this); }

TColor TControl::ParentColor() const { return m_parent ? m_parent->Color() : clBtnFace; }

const TFont& TControl::Font() const
{
    if (m_font)
        return *m_font;
    // It must be static because a reference to it is returned. The form's font is looked up on
    // each call, so controls without their own follow its changes.
    static const TFont standard;
    return m_parent ? m_parent->Font() : standard;
}

void TControl::Repaint()
{
    if (m_peer)
        m_peer->Repaint();
}

void TControl::ScaleBy(double ratio)
{
    auto scaled = [ratio](int v) { return static_cast<int>(std::lround(v * ratio)); };
    // The edges are scaled, not the size, so that neighbours still touch after rounding. At ratio
    // 1.5, left 3 and width 5 give edges 5 and 12, a width of 7; scaling the width itself would
    // give 8 and overlap a neighbour that starts at 12.
    int left = scaled(Left()), top = scaled(Top());
    SetBounds(left, top, scaled(Left() + Width()) - left, scaled(Top() + Height()) - top);
    // Only an own font is scaled here; an inherited one belongs to the form.
    if (m_font)
        m_font->Height = ClampFontHeight(scaled(m_font->Height));
}

bool TControl::SetProperty(const FormProperty& property)
{
    const std::string& name = property.name;
    if (name == "Left" || name == "Top" || name == "Width" || name == "Height") {
        int v = NumberValue(property);
        // Each property replaces one of the four numbers and keeps the other three, so they may
        // come in any order. Left and Top may be negative.
        int left = name == "Left" ? v : Left(), top = name == "Top" ? v : Top();
        int width = name == "Width" ? v : Width(), height = name == "Height" ? v : Height();
        if (width < 0 || height < 0)
            ThrowFormError(property.line, name + " must not be negative");
        SetBounds(left, top, width, height);
    } else if (name == "Visible") {
        SetVisible(BoolValue(property));
    } else if (name.starts_with("Font.")) {
        // The first font property copies the form's font, so Font.Color alone keeps the form's
        // name and height. From then on, changes to the form's font no longer reach this control.
        if (!m_font)
            m_font = m_parent ? m_parent->Font() : TFont {};
        return ApplyFontProperty(*m_font, property);
    } else if (IsWindowed() && name == "TabOrder") {
        // For a control that is not windowed, TabOrder and TabStop count as unknown names and give
        // false.
        m_tabOrder = NumberValue(property);
    } else if (IsWindowed() && name == "TabStop") {
        m_tabStop = BoolValue(property);
    } else {
        return false;
    }
    return true;
}

bool ApplyFontProperty(TFont& font, const FormProperty& property)
{
    if (!property.name.starts_with("Font."))
        return false;
    // The prefix "Font." is 5 characters long, so "Font.Height" leaves "Height".
    const std::string field = property.name.substr(5);
    if (field == "Name") {
        font.Name = StringValue(property);
    } else if (field == "Height") {
        font.Height = NumberValue(property);
        // A height that clamping would change is out of range. The definition gets an error for
        // it, whereas ScaleBy clamps silently.
        if (font.Height != ClampFontHeight(font.Height))
            ThrowFormError(property.line,
                "Font.Height must be from " + std::to_string(kMinimumFontHeight) + " to "
                    + std::to_string(kMaximumFontHeight));
    } else if (field == "Color") {
        font.Color = ColorValue(property);
    } else if (field == "Style") {
        if (property.value.kind != FormValue::Set)
            ThrowFormError(property.line, "Font.Style expects a set such as [fsBold]");
        // The set replaces the old style, so an empty set removes a bold copied from the form.
        font.Bold = false;
        for (const std::string& item : property.value.items) {
            if (item != "fsBold")
                ThrowFormError(property.line, "unknown font style " + item);
            font.Bold = true;
        }
    } else if (field == "Charset") {
        const std::string& charset = IdentValue(property);
        if (charset != "DEFAULT_CHARSET" && charset != "ANSI_CHARSET")
            ThrowFormError(property.line, "unknown character set " + charset);
        font.Charset = charset == "ANSI_CHARSET" ? ANSI_CHARSET : DEFAULT_CHARSET;
    } else {
        return false;
    }
    return true;
}

bool TControl::SetEvent(const std::string&, TNotifyEvent) { return false; }

int NumberValue(const FormProperty& property)
{
    if (property.value.kind != FormValue::Number)
        ThrowFormError(property.line, property.name + " expects a number");
    return static_cast<int>(property.value.number);
}

bool BoolValue(const FormProperty& property)
{
    // True and false are read as bare names, so a quoted "true" fails in IdentValue.
    const std::string& v = IdentValue(property);
    if (v != "true" && v != "false")
        ThrowFormError(property.line, property.name + " expects true or false");
    return v == "true";
}

const std::string& StringValue(const FormProperty& property)
{
    if (property.value.kind != FormValue::String)
        ThrowFormError(property.line, property.name + " expects a \"string\"");
    // The reference points into the property and is valid only as long as that lives; the same
    // holds for IdentValue.
    return property.value.text;
}

const std::string& IdentValue(const FormProperty& property)
{
    if (property.value.kind != FormValue::Identifier)
        ThrowFormError(property.line, property.name + " expects a name");
    return property.value.text;
}

TColor ColorValue(const FormProperty& property)
{
    static const std::pair<const char*, TColor> colors[] = {
        { "clBlack", clBlack },
        { "clWhite", clWhite },
        { "clRed", clRed },
        { "clGreen", clGreen },
        { "clBtnFace", clBtnFace },
        { "clWindowText", clWindowText },
        { "clWindow", clWindow },
    };
    const std::string& name = IdentValue(property);
    for (const auto& [colorName, color] : colors)
        if (name == colorName)
            return color;
    // Reached when no name matched exactly, case included. No value is returned after it, so
    // ThrowFormError must not return.
    ThrowFormError(property.line, "unknown colour " + name);
}
