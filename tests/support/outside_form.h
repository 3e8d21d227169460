// A form whose handlers fail with an exception of the standard library rather than the layer's
// own, and move the focus as a new round does: the layer's window tests drive it on X11, and
// tests/windows/layer_outside_program.cpp makes it a Windows program of its own.
#pragma once

#include "components/bitbtn.h"
#include "components/edit.h"
#include "components/form.h"
#include "components/label.h"

#include <string>
#include <vector>

// A field whose change handler reads it as a number with the standard library, a button that
// does the same with the other field, one that moves the focus to that field, and one more.
// Every handler that runs is written down, in memory and on a line of the window, where a
// client outside sees it.
class TOutsideForm : public TForm {
public:
    TEdit* first = nullptr;
    TEdit* number = nullptr;
    TBitBtn* okButton = nullptr;
    TBitBtn* readButton = nullptr;
    TBitBtn* againButton = nullptr;
    TLabel* firstLabel = nullptr;
    TLabel* numberLabel = nullptr;
    TLabel* record = nullptr;
    std::vector<std::string> calls;

    using TForm::TForm;
    std::string_view ClassName() const override { return "TOutsideForm"; }

    void FormCreate(TObject*);
    void okClick(TObject*);
    void numberChange(TObject*);
    void readClick(TObject*);
    void againClick(TObject*);

protected:
    void BindMembers(TFormBinder& binder) override;

private:
    void Ran(const char* handler);
};

extern TOutsideForm* OutsideForm;
