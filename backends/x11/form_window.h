// The toolkit window behind a form: it hands keys, activation and the close box to the form.
#pragma once

#include <FL/Fl_Window.H>

class TForm;

// Single-buffered: each control paints its own area once, so nothing flickers, and a
// keystroke repaints just the field instead of copying the whole window.
class FormWindow : public Fl_Window {
public:
    // The smallest size the player can give a sizeable window.
    static constexpr int kMinimumWidth = 100, kMinimumHeight = 30;

    explicit FormWindow(TForm& form);
    int handle(int event) override;
    void show() override;
    void draw() override;
    TForm& Form() const { return m_form; }

private:
    TForm& m_form;
    bool m_focusWhenMapped = false;
};
