// The toolkit window behind a form: it reports keys, activation, the close box and its paints to
// the form, and holds the widgets behind its controls.
#pragma once

#include "components/backend.h"

#include <FL/Fl_Window.H>

#include <string>

// The key the toolkit is handling, in the layer's terms.
KeyStroke StrokeFromEvent();

// Single-buffered: each control paints its own area once, so nothing flickers, and a
// keystroke repaints just the field instead of copying the whole window.
class FormWindow final : public Fl_Window, public backend::WindowPeer {
public:
    explicit FormWindow(backend::Window& owner);

    // Fl_Window
    int handle(int event) override;
    void show() override;
    void draw() override;

    // backend::WindowPeer
    void SetCaption(const std::string& caption) override { copy_label(caption.c_str()); }
    void SetTaskbarName(const std::string& name) override { m_taskbarName = name; }
    void SetPosition(int left, int top) override { position(left, top); }
    void SetClientSize(int width, int height) override;
    // A window manager's frame is known only once the window shows; the toolkit moves a window
    // that leaves less room than this for one (and the layer then keeps it so).
    backend::FrameExtents Frame() const override { return { 1, 20, 1, 1 }; }
    void SetColor(TColor color) override;
    void SetSizeable(bool sizeable, int minimumWidth, int minimumHeight) override;
    void Show() override { show(); }
    void Hide() override { hide(); }
    bool Showing() const override;
    bool HasKeyboard() const override;
    TRect ScreenBounds() const override { return { x(), y(), w(), h() }; }
    std::unique_ptr<backend::ControlPeer> CreateLabel(backend::Label& label) override;
    std::unique_ptr<backend::FieldPeer> CreateField(backend::Field& field) override;
    std::unique_ptr<backend::ControlPeer> CreateShape(backend::Shape& shape) override;
    std::unique_ptr<backend::ControlPeer> CreateButton(backend::Button& button) override;

private:
    backend::Window& m_owner;
    std::string m_taskbarName;
    Fl_Widget* m_corner = nullptr; // the only part that grows with a sizeable window
    int m_minimumWidth = 0, m_minimumHeight = 0;
    bool m_focusWhenMapped = false;
};

// The widgets behind each kind of control, added to the window (label.cpp, field.cpp,
// shape.cpp, button.cpp).
std::unique_ptr<backend::ControlPeer> NewLabelView(Fl_Window& window, backend::Label& label);
std::unique_ptr<backend::FieldPeer> NewFieldView(Fl_Window& window, backend::Field& field);
std::unique_ptr<backend::ControlPeer> NewShapeView(Fl_Window& window, backend::Shape& shape);
std::unique_ptr<backend::ControlPeer> NewButtonView(Fl_Window& window, backend::Button& button);
