// The toolkit window behind a form: it hands keys, activation and the close box to the form.
#pragma once

#include "components/backend.h"

#include <FL/Fl_Window.H>

class TForm;

// Single-buffered: each control paints its own area once, so nothing flickers, and a
// keystroke repaints just the field instead of copying the whole window.
class FormWindow final : public Fl_Window, public backend::WindowPeer {
public:
    // The smallest size the player can give a sizeable window.
    static constexpr int kMinimumWidth = 100, kMinimumHeight = 30;

    explicit FormWindow(TForm& form);
    TForm& Form() const { return m_form; }

    // Fl_Window
    int handle(int event) override;
    void show() override;
    void draw() override;

    // backend::WindowPeer
    void SetCaption(const std::string& caption) override { copy_label(caption.c_str()); }
    void SetPosition(int left, int top) override { position(left, top); }
    void SetClientSize(int width, int height) override;
    void SetColor(TColor color) override;
    void SetSizeable(bool sizeable) override;
    void Show() override { show(); }
    void Hide() override { hide(); }
    bool Showing() const override;
    bool HasKeyboard() const override;
    TRect ScreenBounds() const override { return { x(), y(), w(), h() }; }
    std::unique_ptr<backend::ControlPeer> CreateLabel(TLabel& label) override;
    std::unique_ptr<backend::EditPeer> CreateEdit(TEdit& edit) override;
    std::unique_ptr<backend::ControlPeer> CreateShape(TShape& shape) override;
    std::unique_ptr<backend::ControlPeer> CreateButton(TBitBtn& button) override;

private:
    TForm& m_form;
    Fl_Widget* m_corner = nullptr; // the only part that grows with a sizeable window
    bool m_focusWhenMapped = false;
};

// The widgets behind each kind of control, added to the window (label.cpp, field.cpp,
// shape.cpp, button.cpp).
std::unique_ptr<backend::ControlPeer> NewLabelView(Fl_Window& window, TLabel& label);
std::unique_ptr<backend::EditPeer> NewEditView(Fl_Window& window, TEdit& edit);
std::unique_ptr<backend::ControlPeer> NewShapeView(Fl_Window& window, TShape& shape);
std::unique_ptr<backend::ControlPeer> NewButtonView(Fl_Window& window, TBitBtn& button);
