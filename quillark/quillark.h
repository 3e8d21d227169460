// The main window of the number-guessing game: its controls, its handlers and the verdict.
#pragma once

#include "components/bitbtn.h"
#include "components/edit.h"
#include "components/form.h"
#include "components/label.h"
#include "components/shape.h"

class TForm1 : public TForm {
public:
    TLabel* Label1 = nullptr;
    TEdit* tries = nullptr; // the number of tries, as decimal text
    TEdit* guess = nullptr; // the player's guess, as typed
    TLabel* Label2 = nullptr;
    TLabel* Label3 = nullptr;
    TBitBtn* BitBtn1 = nullptr; // OK
    TBitBtn* PlayAgn = nullptr;
    TBitBtn* BitBtn3 = nullptr; // Close
    TShape* circle = nullptr; // white for a fresh round, red after a miss, green after a hit
    TLabel* comment = nullptr;
    TEdit* facit = nullptr; // the hidden secret answer, as decimal text
    TLabel* Label4 = nullptr;

    void facitChange(TObject* Sender);
    void BitBtn1Click(TObject* Sender);
    void FormCreate(TObject* Sender);
    void PlayAgnClick(TObject* Sender);

    explicit TForm1(TObject* Owner);
    std::string_view ClassName() const override { return "TForm1"; }

protected:
    void BindMembers(TFormBinder& binder) override;
};

extern TForm1* Form1;

// Turns the indicator green and comments on a hit after n tries.
void ShowVerdict(int n);
