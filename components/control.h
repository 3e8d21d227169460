// Base of every control: a name, bounds, visibility, font and a place in a form.
#pragma once

#include "components/backend.h"
#include "components/formdef.h"
#include "components/types.h"

#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

class TBitBtn;
class TContainer;
class TEdit;
class TLabel;
class TShape;

// Lets code outside the controls tell them apart without casts: each control calls the Visit
// for its own class.
class TControlVisitor {
public:
    virtual void Visit(TLabel& label) = 0;
    virtual void Visit(TEdit& edit) = 0;
    virtual void Visit(TShape& shape) = 0;
    virtual void Visit(TBitBtn& button) = 0;

protected:
    ~TControlVisitor() = default;
};

// Every control is also its native side's owner (backend::Control): what the platform reports to
// it and reads from it.
class TControl : public TObject, public virtual backend::Control {
public:
    ~TControl() override;
    TControl(const TControl&) = delete;
    TControl& operator=(const TControl&) = delete;

    const std::string& Name() const override { return m_name; }
    TContainer* Parent() const { return m_parent; }

    int Left() const { return m_bounds.left; }
    int Top() const { return m_bounds.top; }
    int Width() const { return m_bounds.width; }
    int Height() const { return m_bounds.height; }
    const TRect& Bounds() const override { return m_bounds; }
    void SetBounds(int left, int top, int width, int height);
    bool Visible() const override { return m_visible; }
    void SetVisible(bool visible);

    // What shows around a drawn control: its form's colour.
    TColor ParentColor() const;
    TColor Background() const override { return ParentColor(); }
    // The control's own font, or the form's when it has none.
    const TFont& Font() const override;

    // Windowed controls take the keyboard focus and have a place in the tab order.
    virtual bool IsWindowed() const { return false; }
    int TabOrder() const { return m_tabOrder; }
    bool TabStop() const { return m_tabStop; }
    bool CanFocus() const { return IsWindowed() && m_visible; }
    bool Focused() const { return m_peer && m_peer->HasFocus(); }
    // Gives the control the keyboard focus, if its form holds the keyboard now.
    void SetFocus();

    // What the dialog keyboard asks of any control.
    virtual bool IsButton() const { return false; } // takes no text: arrows and Enter act on it
    virtual bool IsDefault() const
    {
        return false;
    } // Enter presses it from a control that is no button
    virtual char Accelerator() const { return 0; } // Alt and this letter (upper case) press it
    virtual void Click() { }
    // Keyboard focus arrives or leaves while the form's active control changes.
    virtual void DoEnter() { }
    virtual void DoExit() { }
    // The keyboard moved the focus here (a field selects all its text).
    virtual void EnteredByKeyboard() { }
    // The form's active control changed (a button may now answer Enter, or no longer).
    virtual void ActiveControlChanged() { }

    // Loading from a window definition. Each returns false for a name the control does not know.
    virtual bool SetProperty(const FormProperty& property);
    virtual bool SetEvent(const std::string& event, TNotifyEvent handler);
    // Runs once all controls of the form have their properties: sizes that follow fonts.
    virtual void Loaded() { }
    // Scales position, size and own font for a screen whose text is larger than designed.
    virtual void ScaleBy(double ratio);

    virtual void Accept(TControlVisitor& visitor) = 0;

    // Places the control in its window and gives it its native side.
    void Attach(TContainer& parent, std::string name);
    backend::ControlPeer* Peer() const { return m_peer.get(); }

    // backend::Control: what the native side reports and asks.
    void FocusArrived() override;
    // The dialog keyboard's share of the keys: Tab, Enter and Escape are always its own, and so
    // are Alt and a letter (AltGr, which is Ctrl and Alt on Windows, types). A field keeps the
    // rest: it types them and moves its caret. A button keeps Space, which presses it; its arrows
    // and letters move the focus and press buttons. Nothing keeps a key while a modal box is up.
    bool Keeps(const KeyStroke& key) const override;
    // No modal box is up: nothing of the player's or a client's reaches a control meanwhile.
    bool Reachable() const override;
    accessibility::Node& Accessible() override;

protected:
    TControl() = default;
    virtual std::unique_ptr<backend::ControlPeer> CreatePeer(backend::WindowPeer& window) = 0;
    bool HasOwnFont() const { return m_font.has_value(); }
    void Repaint();

    int m_tabOrder = -1;
    bool m_tabStop = false;

private:
    std::unique_ptr<backend::ControlPeer> m_peer;
    TContainer* m_parent = nullptr;
    std::string m_name;
    TRect m_bounds;
    std::optional<TFont> m_font;
    bool m_visible = true;
};

// The control as its own class T (TLabel, TEdit, TShape or TBitBtn), or null if it is of another.
template <class T> class ControlCast final : public TControlVisitor {
public:
    explicit ControlCast(TControl* control)
    {
        if (control)
            control->Accept(*this);
    }
    T* found = nullptr;

private:
    template <class C> void Take(C& c)
    {
        if constexpr (std::is_same_v<C, T>)
            found = &c;
    }
    void Visit(TLabel& c) override { Take(c); }
    void Visit(TEdit& c) override { Take(c); }
    void Visit(TShape& c) override { Take(c); }
    void Visit(TBitBtn& c) override { Take(c); }
};
template <class T> T* ControlAs(TControl* control) { return ControlCast<T>(control).found; }

// What holds controls: a window. Its controls reach it as their Parent().
class TContainer : public TObject {
public:
    virtual const std::string& Caption() const = 0;
    virtual TColor Color() const = 0;
    virtual const TFont& Font() const = 0;
    virtual bool Sizeable() const = 0;
    virtual const std::vector<std::unique_ptr<TControl>>& Controls() const = 0;
    // The control that keyboard navigation and Enter start from.
    virtual TControl* ActiveControl() const = 0;
    virtual void Close() = 0; // hides the window; the program ends when its main window closes
    virtual bool Showing() const = 0; // shown and not closed, even while minimised
    // For the platform: the native window, and the control the keyboard focus moved to.
    virtual backend::WindowPeer& Peer() const = 0;
    virtual void NoteFocus(TControl* control) = 0;
};

// Reads a property value of the expected kind; the definition error names the line.
int NumberValue(const FormProperty& property);
bool BoolValue(const FormProperty& property);
const std::string& StringValue(const FormProperty& property);
const std::string& IdentValue(const FormProperty& property);
TColor ColorValue(const FormProperty& property);
// Font.Name, Font.Height, Font.Color, Font.Style and Font.Charset; false for other names.
bool ApplyFontProperty(TFont& font, const FormProperty& property);
