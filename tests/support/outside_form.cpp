#include "tests/support/outside_form.h"

#include "components/resources.h"

#include <string>

TOutsideForm* OutsideForm = nullptr;

void TOutsideForm::FormCreate(TObject*) { SetActiveControl(first); }

void TOutsideForm::okClick(TObject*) { Ran("ok"); }

void TOutsideForm::numberChange(TObject*)
{
    Ran("number");
    (void)std::stoi(number->Text()); // std::invalid_argument for text that is no number
}

void TOutsideForm::readClick(TObject*)
{
    Ran("read");
    (void)std::stoi(first->Text());
}

void TOutsideForm::againClick(TObject*)
{
    Ran("again");
    SetActiveControl(first);
    first->SetFocus();
}

void TOutsideForm::Ran(const char* handler)
{
    calls.push_back(handler);
    record->SetCaption(record->Caption().empty() ? handler : record->Caption() + " " + handler);
}

void TOutsideForm::BindMembers(TFormBinder& binder)
{
    binder.Control("first", first);
    binder.Control("number", number);
    binder.Control("okButton", okButton);
    binder.Control("readButton", readButton);
    binder.Control("againButton", againButton);
    binder.Control("firstLabel", firstLabel);
    binder.Control("numberLabel", numberLabel);
    binder.Control("record", record);
    binder.Handler("FormCreate", this, &TOutsideForm::FormCreate);
    binder.Handler("okClick", this, &TOutsideForm::okClick);
    binder.Handler("numberChange", this, &TOutsideForm::numberChange);
    binder.Handler("readClick", this, &TOutsideForm::readClick);
    binder.Handler("againClick", this, &TOutsideForm::againClick);
}

namespace {

[[maybe_unused]] const bool outsideFormRegistered = RegisterResource("TOUTSIDEFORM", R"(
TOutsideForm OutsideForm {
    Caption: "Outside test"
    Left: 40  Top: 40  Width: 408  Height: 227
    Color: clBtnFace
    Font.Name: "MS Sans Serif"  Font.Height: 11  Font.Style: []
    Font.Color: clWindowText  Font.Charset: DEFAULT_CHARSET
    PixelsPerInch: 96  TextHeight: 13
    OnCreate: FormCreate

    TLabel firstLabel {
        Left: 16  Top: 40  Width: 50  Height: 13
        Caption: "First field"
    }
    TLabel numberLabel {
        Left: 16  Top: 80  Width: 65  Height: 13
        Caption: "Number field"
    }
    TLabel record {
        Left: 16  Top: 120  Width: 6  Height: 13
        Caption: ""
    }
    TEdit first {
        Left: 16  Top: 16  Width: 100  Height: 21
        Text: "abc"
        TabOrder: 0
    }
    TEdit number {
        Left: 16  Top: 56  Width: 100  Height: 21
        Text: "1"
        TabOrder: 1
        OnChange: numberChange
    }
    TBitBtn okButton {
        Left: 16  Top: 160  Width: 80  Height: 25
        Caption: "&OK"
        Kind: bkOK
        TabOrder: 2
        OnClick: okClick
    }
    TBitBtn readButton {
        Left: 110  Top: 160  Width: 80  Height: 25
        Caption: "&Read"
        TabOrder: 3
        OnClick: readClick
    }
    TBitBtn againButton {
        Left: 210  Top: 160  Width: 80  Height: 25
        Caption: "&Again"
        TabOrder: 4
        OnClick: againClick
    }
}
)");

} // namespace
