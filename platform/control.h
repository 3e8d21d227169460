// Base of every control: a name, bounds, visibility, font and a place in a form.
#pragma once

#include "platform/formdef.h"
#include "platform/types.h"

#include <optional>
#include <string>

class Fl_Widget;
class TForm;

class TControl : public TObject {
public:
    ~TControl() override;
    TControl(const TControl&) = delete;
    TControl& operator=(const TControl&) = delete;

    const std::string& Name() const { return m_name; }
    TForm* Parent() const { return m_parent; }

    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void SetBounds(int left, int top, int width, int height);
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible);

    // What shows around a drawn control: its form's colour.
    TColor ParentColor() const;
    // The control's own font, or the form's when it has none.
    const TFont& Font() const;

    // Windowed controls take the keyboard focus and have a place in the tab order.
    virtual bool IsWindowed() const { return false; }
    int TabOrder() const { return m_tabOrder; }
    bool TabStop() const { return m_tabStop; }
    bool CanFocus() const;
    // Gives the control the keyboard focus, if its form holds the keyboard now.
    void SetFocus();

    // Keyboard focus arrives or leaves while the form's active control changes.
    virtual void DoEnter() { }
    virtual void DoExit() { }

    // Loading from a window definition. Each returns false for a name the control does not know.
    virtual bool SetProperty(const FormProperty& property);
    virtual bool SetEvent(const std::string& event, TNotifyEvent handler);
    // Runs once all controls of the form have their properties: sizes that follow fonts.
    virtual void Loaded() { }
    // Scales position, size and own font for a screen whose text is larger than designed.
    virtual void ScaleBy(double ratio);

    Fl_Widget* Widget() const { return m_widget; }
    void Attach(TForm* parent, std::string name);

protected:
    explicit TControl(Fl_Widget* widget);
    bool HasOwnFont() const { return m_font.has_value(); }
    void Repaint();

    int m_tabOrder = -1;
    bool m_tabStop = false;

private:
    Fl_Widget* m_widget;
    TForm* m_parent = nullptr;
    std::string m_name;
    std::optional<TFont> m_font;
    bool m_visible = true;
};

// Reads a property value of the expected kind; the definition error names the line.
int NumberValue(const FormProperty& property);
bool BoolValue(const FormProperty& property);
const std::string& StringValue(const FormProperty& property);
const std::string& IdentValue(const FormProperty& property);
TColor ColorValue(const FormProperty& property);
// Font.Name, Font.Height, Font.Color, Font.Style and Font.Charset; false for other names.
bool ApplyFontProperty(TFont& font, const FormProperty& property);
