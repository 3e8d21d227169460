// The toolkit window behind a form: it hands keys, activation and the close box to the form.
#pragma once

#include <FL/Fl_Double_Window.H>

class TForm;

class FormWindow : public Fl_Double_Window {
public:
    explicit FormWindow(TForm& form);
    int handle(int event) override;

private:
    TForm& m_form;
};
