// The component layer in a real window of its own, driven with real key and mouse events:
// text changes, self-sizing labels, the dialog keyboard rules, the error box, closing, the
// definition loader's faults and scaling for a denser screen.
#include "backends/x11/fonts.h"
#include "components/application.h"
#include "components/bitbtn.h"
#include "components/edit.h"
#include "components/errorbox.h"
#include "components/exceptions.h"
#include "components/form.h"
#include "components/label.h"
#include "components/resources.h"
#include "tests/support/patience.h"
#include "tests/support/shared_data.h"
#include "tests/support/widgets.h"
#include "tests/support/window_driver.h"

#include <gtest/gtest.h>

// After GoogleTest: X11's None macro would clash with it.
#include "tests/support/desktop.h"

#include <FL/Fl.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

// A small window with one control of each kind the layer offers and handlers that record
// their calls. Tab order (definition order differs on purpose): okButton 0, first 1,
// readout 2 (no tab stop), retryButton 3, secret 4 (hidden), failButton 5, closeButton 6.
class TTestForm : public TForm {
public:
    TEdit* first = nullptr;
    TEdit* readout = nullptr;
    TEdit* secret = nullptr;
    TLabel* leftLabel = nullptr;
    TLabel* centreLabel = nullptr;
    TLabel* rightLabel = nullptr;
    TLabel* bigLabel = nullptr;
    TLabel* status = nullptr;
    TBitBtn* okButton = nullptr;
    TBitBtn* retryButton = nullptr;
    TBitBtn* failButton = nullptr;
    TBitBtn* closeButton = nullptr;

    Calls calls;
    // Text that secretChange assigns in turn when the field shows the key.
    std::map<std::string, std::string> secretFollowUp;
    bool referenceSetBeforeConstruction;

    explicit TTestForm(TObject* owner);
    std::string_view ClassName() const override { return "TTestForm"; }

    void FormCreate(TObject*)
    {
        calls.push_back("create");
        SetActiveControl(first);
    }
    void firstChange(TObject*) { calls.push_back("first:" + first->Text()); }
    void secretChange(TObject*)
    {
        calls.push_back("secret:" + secret->Text());
        auto next = secretFollowUp.find(secret->Text());
        if (next != secretFollowUp.end())
            secret->SetText(next->second);
    }
    void okClick(TObject*) { calls.push_back("ok"); }
    void retryClick(TObject*) { calls.push_back("retry"); }
    void failClick(TObject*)
    {
        status->SetCaption("failed");
        calls.push_back("fail");
        throw Exception("The fail button broke");
    }
    void closeClick(TObject*) { calls.push_back(Showing() ? "close:showing" : "close:closed"); }

protected:
    void BindMembers(TFormBinder& binder) override
    {
        binder.Control("first", first);
        binder.Control("readout", readout);
        binder.Control("secret", secret);
        binder.Control("leftLabel", leftLabel);
        binder.Control("centreLabel", centreLabel);
        binder.Control("rightLabel", rightLabel);
        binder.Control("bigLabel", bigLabel);
        binder.Control("status", status);
        binder.Control("okButton", okButton);
        binder.Control("retryButton", retryButton);
        binder.Control("failButton", failButton);
        binder.Control("closeButton", closeButton);
        binder.Handler("FormCreate", this, &TTestForm::FormCreate);
        binder.Handler("firstChange", this, &TTestForm::firstChange);
        binder.Handler("secretChange", this, &TTestForm::secretChange);
        binder.Handler("okClick", this, &TTestForm::okClick);
        binder.Handler("retryClick", this, &TTestForm::retryClick);
        binder.Handler("failClick", this, &TTestForm::failClick);
        binder.Handler("closeClick", this, &TTestForm::closeClick);
    }
};

TTestForm* TestForm = nullptr;

TTestForm::TTestForm(TObject* owner)
    : TForm(owner)
    , referenceSetBeforeConstruction(TestForm == this)
{
}

// Client area 400 x 200. Declared label and field sizes are deliberately off: the layer
// fits them to the font.
[[maybe_unused]] const bool testFormRegistered = RegisterResource("TTESTFORM", R"(
TTestForm TestForm {
    Caption: "Layer test"
    Left: 40  Top: 40  Width: 408  Height: 227
    Color: clBtnFace
    Font.Name: "MS Sans Serif"  Font.Height: 11  Font.Style: []
    Font.Color: clWindowText  Font.Charset: DEFAULT_CHARSET
    PixelsPerInch: 96  TextHeight: 13
    OnCreate: FormCreate

    TBitBtn closeButton {
        Left: 300  Top: 160  Width: 80  Height: 25
        Kind: bkClose
        TabOrder: 6
        OnClick: closeClick
    }
    TEdit secret {
        Left: 300  Top: 0  Width: 57  Height: 21
        Visible: false
        Text: ""
        TabOrder: 4
        OnChange: secretChange
    }
    TBitBtn failButton {
        Left: 210  Top: 160  Width: 80  Height: 25
        Caption: "&Fail"
        TabOrder: 5
        OnClick: failClick
    }
    TEdit first {
        Left: 16  Top: 16  Width: 100  Height: 30
        Text: "abc"
        TabOrder: 1
        OnChange: firstChange
    }
    TEdit readout {
        Left: 16  Top: 56  Width: 100  Height: 21
        Text: "ro"
        TabStop: false  TabOrder: 2
    }
    TLabel leftLabel {
        Left: 140  Top: 16  Width: 50  Height: 30
        Caption: "Left"
    }
    TLabel centreLabel {
        Left: 140  Top: 40  Width: 80  Height: 13
        Caption: "Centre"
        Alignment: taCenter
    }
    TLabel rightLabel {
        Left: 140  Top: 64  Width: 120  Height: 13
        Caption: "Right"
        Alignment: taRightJustify
    }
    TLabel bigLabel {
        Left: 140  Top: 88  Width: 10  Height: 10
        Caption: "Big"
        Font.Name: "MS Sans Serif"  Font.Height: 16  Font.Style: [fsBold]
    }
    TLabel status {
        Left: 16  Top: 120  Width: 6  Height: 13
        Caption: ""
    }
    TBitBtn okButton {
        Left: 16  Top: 160  Width: 80  Height: 25
        Caption: "&OK"
        Kind: bkOK
        TabOrder: 0
        OnClick: okClick
    }
    TBitBtn retryButton {
        Left: 110  Top: 160  Width: 90  Height: 25
        Caption: "&Retry"
        Kind: bkRetry
        TabOrder: 3
        OnClick: retryClick
    }
}
)");

constexpr unsigned long kFormBackground = 0xC0C0C0; // clBtnFace

// The title that this test program's file name gives, which its error boxes carry.
constexpr const char* kProgramTitle = "layer_window_test";

Fl_Input& Input(TEdit* edit) { return *static_cast<Fl_Input*>(WidgetOf(*edit)); }

// The selection as (start, end); an empty selection is the caret.
std::pair<int, int> Selection(TEdit* edit)
{
    Fl_Input& input = Input(edit);
    return { std::min(input.position(), input.mark()), std::max(input.position(), input.mark()) };
}

std::string NameOf(TControl* control) { return control ? control->Name() : "(none)"; }

class LayerWindow : public testing::Test {
protected:
    void SetUp() override
    {
        driver::Initialize();
        Application->CreateForm(TestForm);
        form = TestForm;
        driver::ShowAndFocus(*form);
        ASSERT_EQ(form->calls, Calls { "create" });
        form->calls.clear();
    }
    void TearDown() override
    {
        Application->ReleaseForms();
        TestForm = nullptr;
    }

    // Puts the keyboard focus on a control the way the toolkit does for any focus change.
    void FocusOn(const std::string& name)
    {
        TControl* control = form->FindControl(name);
        ASSERT_NE(control, nullptr) << name;
        WidgetOf(*control)->take_focus();
        driver::Pump();
        ASSERT_EQ(NameOf(driver::FocusedControl(*form)), name);
        ASSERT_EQ(NameOf(form->ActiveControl()), name);
    }

    TTestForm* form = nullptr;
};

TEST_F(LayerWindow, CreateFormSetsTheReferenceBeforeConstructionAndRunsOnCreate)
{
    EXPECT_TRUE(form->referenceSetBeforeConstruction);
    EXPECT_EQ(Application->MainForm(), form);
    EXPECT_EQ(WindowOf(*form)->label(), std::string("Layer test"));
    // OnCreate made the first field the active control, so activation focused it.
    EXPECT_EQ(driver::FocusedControl(*form), form->first);
}

TEST_F(LayerWindow, SetTextRunsOnChangeOncePerRealChangeBeforeReturning)
{
    struct Row {
        const char* what;
        bool hidden;
        std::string start;
        std::string assigned;
        std::map<std::string, std::string> followUp;
        Calls calls;
        std::string final;
    };
    const Row rows[] = {
        { "equal text", false, "abc", "abc", {}, {}, "abc" },
        { "other text", false, "abc", "abd", {}, { "first:abd" }, "abd" },
        { "to empty", false, "abc", "", {}, { "first:" }, "" },
        { "empty to empty", false, "", "", {}, {}, "" },
        { "hidden, equal text", true, "7", "7", {}, {}, "7" },
        { "hidden, other text", true, "7", "8", {}, { "secret:8" }, "8" },
        { "hidden, nested twice", true, "7", "a", { { "a", "b" }, { "b", "c" } },
            { "secret:a", "secret:b", "secret:c" }, "c" },
        // The nested assignment of the text just set is no change and ends the chain.
        { "hidden, nested equal", true, "7", "a", { { "a", "b" }, { "b", "b" } },
            { "secret:a", "secret:b" }, "b" },
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        TEdit* edit = r.hidden ? form->secret : form->first;
        form->secretFollowUp.clear();
        edit->SetText(r.start);
        form->calls.clear();
        form->secretFollowUp = r.followUp;
        edit->SetText(r.assigned);
        // No events handled in between: the handlers ran inside SetText.
        EXPECT_EQ(form->calls, r.calls);
        EXPECT_EQ(edit->Text(), r.final);
        driver::Pump();
        EXPECT_EQ(form->calls, r.calls) << "a change reported again later";
    }
}

TEST_F(LayerWindow, EqualTextChangesNothingInAFieldScrolledToItsEnd)
{
    // Longer than the field is wide: with the caret at the end the field shows its tail, and
    // a caret moved back to 5 keeps the first characters scrolled out of view.
    const std::string text = "0123456789012345678901234567890123456789";
    form->first->SetText(text);
    driver::Key(XK_End);
    driver::Pump();
    ASSERT_EQ(driver::FocusedControl(*form), form->first);
    Input(form->first).position(5);
    driver::Pump();
    form->calls.clear();
    std::pair<int, int> before = Selection(form->first);

    form->first->SetText(text);
    EXPECT_EQ(form->calls, Calls {});
    EXPECT_EQ(Selection(form->first), before);
}

TEST_F(LayerWindow, TypingRunsOnChangeOncePerActualChange)
{
    struct Row {
        const char* start;
        const char* typed;
        unsigned long thenKey;
        Calls calls;
        const char* final;
    };
    const Row rows[] = {
        { "5", "5", 0, {}, "5" }, // the selected 5 replaced by 5: no change
        { "5", "6", 0, { "first:6" }, "6" },
        { "", "12", 0, { "first:1", "first:12" }, "12" },
        { "abc", "", XK_BackSpace, { "first:" }, "" },
        { "", "", XK_BackSpace, {}, "" },
        { "", "", XK_Delete, {}, "" },
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.start) + " <- " + r.typed);
        form->first->SetText(r.start);
        form->first->SelectAll();
        form->calls.clear();
        driver::Type(r.typed);
        if (r.thenKey)
            driver::Key(r.thenKey);
        EXPECT_EQ(form->calls, r.calls);
        EXPECT_EQ(form->first->Text(), r.final);
    }
}

TEST_F(LayerWindow, LabelsFitTheirTextWhenLoaded)
{
    // Widths measured on the screen in the classic font: 13-pixel lines, and a 20-pixel line
    // for the 16-pixel bold one. An empty caption measures as one space.
    struct Row {
        TLabel* label;
        int left, width, height;
    };
    for (const Row& r : {
             Row { form->leftLabel, 140, 18, 13 }, // "Left"
             Row { form->centreLabel, 140, 31, 13 }, // "Centre"
             Row { form->rightLabel, 260 - 25, 25, 13 }, // "Right", its right edge kept
             Row { form->status, 16, 3, 13 }, // ""
             Row { form->bigLabel, 140, 26, 20 }, // "Big"
         }) {
        SCOPED_TRACE(r.label->Name());
        EXPECT_EQ(r.label->Left(), r.left);
        EXPECT_EQ(r.label->Width(), r.width);
        EXPECT_EQ(r.label->Height(), r.height);
    }
}

TEST_F(LayerWindow, LabelsFollowANewCaption)
{
    struct Row {
        const char* label;
        const char* caption;
        int width; // measured on the screen
        bool rightEdgeStays;
    };
    const Row rows[] = {
        { "leftLabel", "A much longer left caption", 123, false },
        { "leftLabel", "", 3, false },
        { "centreLabel", "Centred and longer", 90, false },
        { "centreLabel", "C", 7, false },
        { "rightLabel", "Right and longer", 78, true },
        { "rightLabel", "", 3, true },
        { "bigLabel", "Bigger text", 87, false },
        { "bigLabel", "", 5, false },
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.label) + " <- \"" + r.caption + "\"");
        auto* label = dynamic_cast<TLabel*>(form->FindControl(r.label));
        ASSERT_NE(label, nullptr);
        int left = label->Left(), right = label->Left() + label->Width(), top = label->Top();
        int height = label->Height();
        label->SetCaption(r.caption);
        EXPECT_EQ(label->Width(), r.width);
        EXPECT_EQ(label->Height(), height) << "the font did not change";
        EXPECT_EQ(label->Top(), top);
        if (r.rightEdgeStays) {
            EXPECT_EQ(label->Left() + label->Width(), right);
        } else {
            EXPECT_EQ(label->Left(), left);
        }
    }
    // An empty caption measures as one space.
    form->leftLabel->SetCaption(" ");
    int space = form->leftLabel->Width();
    form->leftLabel->SetCaption("");
    EXPECT_EQ(form->leftLabel->Width(), space);
    EXPECT_GT(space, 0);
    EXPECT_EQ(form->leftLabel->Height(), 13);
}

TEST_F(LayerWindow, AShrunkLabelLeavesNoTextBehind)
{
    TLabel* label = form->leftLabel;
    label->SetCaption("WWWWWWWWWWWWWWWW");
    driver::Pump();
    int oldRight = label->Left() + label->Width();
    label->SetCaption("W");
    driver::Pump();
    int newRight = label->Left() + label->Width();
    ASSERT_LT(newRight + 10, oldRight);
    int marks = 0;
    for (int x = newRight + 1; x < oldRight; ++x)
        for (int y = label->Top(); y < label->Top() + label->Height(); ++y)
            marks += driver::PixelAt(*form, x, y) != kFormBackground;
    EXPECT_EQ(marks, 0) << "pixels of the old caption are still on screen";
}

TEST_F(LayerWindow, EditFieldsAreTwentyOnePixelsTallInTheClassicFont)
{
    // The font file comes with fonts-wine; the layer makes it known to the font matcher.
    FcPattern* pattern
        = FcNameParse(reinterpret_cast<const FcChar8*>("MS Sans Serif:pixelsize=13"));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcChar8* file = nullptr;
    ASSERT_NE(match, nullptr);
    ASSERT_EQ(FcPatternGetString(match, FC_FILE, 0, &file), FcResultMatch);
    EXPECT_STREQ(reinterpret_cast<const char*>(file), "/usr/share/wine/fonts/ms_sans_serif.ttf");
    FcPatternDestroy(match);
    FcPatternDestroy(pattern);

    EXPECT_EQ(TextHeight(TFont {}), 13);
    for (TEdit* edit : { form->first, form->readout, form->secret }) {
        SCOPED_TRACE(edit->Name());
        EXPECT_EQ(edit->Height(), 21); // "first" was declared 30 tall
    }
}

TEST_F(LayerWindow, EnterPressesTheDefaultOrTheFocusedButtonAndEscapeNothing)
{
    struct Row {
        const char* focus;
        unsigned long key;
        unsigned modifiers;
        Calls calls;
        bool showing;
    };
    const Row rows[] = {
        { "first", XK_Return, driver::NoModifier, { "ok" }, true },
        { "first", XK_KP_Enter, driver::NoModifier, { "ok" }, true },
        { "readout", XK_Return, driver::NoModifier, { "ok" }, true },
        { "okButton", XK_Return, driver::NoModifier, { "ok" }, true },
        { "retryButton", XK_Return, driver::NoModifier, { "retry" }, true },
        { "closeButton", XK_Return, driver::NoModifier, { "close:closed" }, false },
        { "first", XK_Return, driver::WithShift, {}, true },
        { "first", XK_Return, driver::WithCtrl, {}, true },
        { "first", XK_Return, driver::WithAlt, {}, true },
        { "retryButton", XK_Return, driver::WithShift, {}, true },
        { "retryButton", XK_Return, driver::WithCtrl, {}, true },
        { "retryButton", XK_Return, driver::WithAlt, {}, true },
        { "first", XK_Escape, driver::NoModifier, {}, true },
        { "readout", XK_Escape, driver::NoModifier, {}, true },
        { "okButton", XK_Escape, driver::NoModifier, {}, true },
        { "closeButton", XK_Escape, driver::NoModifier, {}, true },
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.focus) + " key " + std::to_string(r.key) + " modifiers "
            + std::to_string(r.modifiers));
        if (!form->Showing())
            driver::ShowAndFocus(*form);
        FocusOn(r.focus);
        std::string text = form->first->Text();
        form->calls.clear();
        driver::Key(r.key, r.modifiers);
        EXPECT_EQ(form->calls, r.calls);
        EXPECT_EQ(form->Showing(), r.showing);
        EXPECT_EQ(form->first->Text(), text);
    }
}

TEST_F(LayerWindow, AcceleratorsPressTheirButton)
{
    struct Row {
        const char* focus;
        unsigned long key;
        unsigned modifiers;
        Calls calls;
        const char* firstText;
        bool showing;
    };
    const Row rows[] = {
        { "first", 'o', driver::WithAlt, { "ok" }, "", true },
        { "first", 'o', driver::WithAlt | driver::WithShift, { "ok" }, "", true },
        { "first", 'r', driver::NoModifier, { "first:r" }, "r", true }, // typed as text
        { "first", 'r', driver::WithShift, { "first:R" }, "R", true },
        { "first", 'r', driver::WithCtrl, {}, "", true },
        { "first", 'x', driver::WithAlt, {}, "", true }, // no button has x
        { "readout", 'r', driver::WithAlt, { "retry" }, "", true },
        { "okButton", 'r', driver::NoModifier, { "retry" }, "", true },
        { "okButton", 'r', driver::WithShift, { "retry" }, "", true },
        { "okButton", 'r', driver::WithAlt, { "retry" }, "", true },
        { "okButton", 'r', driver::WithCtrl, {}, "", true },
        { "retryButton", 'o', driver::NoModifier, { "ok" }, "", true },
        { "okButton", 'x', driver::NoModifier, {}, "", true },
        { "retryButton", 'c', driver::NoModifier, { "close:closed" }, "", false },
        { "first", 'c', driver::WithAlt, { "close:closed" }, "", false },
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.focus) + " key " + static_cast<char>(r.key) + " modifiers "
            + std::to_string(r.modifiers));
        if (!form->Showing())
            driver::ShowAndFocus(*form);
        form->first->SetText("");
        FocusOn(r.focus);
        form->calls.clear();
        driver::Key(r.key, r.modifiers);
        EXPECT_EQ(form->calls, r.calls);
        EXPECT_EQ(form->first->Text(), r.firstText);
        EXPECT_EQ(form->Showing(), r.showing);
    }
}

TEST_F(LayerWindow, TabVisitsTheTabStopsInOrderAndWraps)
{
    struct Row {
        const char* start;
        unsigned modifiers;
        std::vector<std::string> visits;
    };
    const Row rows[] = {
        { "first", driver::NoModifier,
            { "retryButton", "failButton", "closeButton", "okButton", "first" } },
        { "first", driver::WithShift,
            { "okButton", "closeButton", "failButton", "retryButton", "first" } },
        // From the field that is no stop, onwards from its place in the order.
        { "readout", driver::NoModifier, { "retryButton" } },
        { "readout", driver::WithShift, { "first" } },
        { "first", driver::WithCtrl, { "first" } },
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.start) + " modifiers " + std::to_string(r.modifiers));
        FocusOn(r.start);
        for (const std::string& expected : r.visits) {
            driver::Key(XK_Tab, r.modifiers);
            EXPECT_EQ(NameOf(driver::FocusedControl(*form)), expected);
            EXPECT_EQ(NameOf(form->ActiveControl()), expected);
        }
    }
    EXPECT_EQ(form->calls, Calls {});
}

TEST_F(LayerWindow, ArrowsOnAButtonMoveThroughTheTabOrder)
{
    struct Row {
        const char* start;
        unsigned long key;
        const char* lands;
    };
    const Row rows[] = {
        { "okButton", XK_Right, "first" },
        { "okButton", XK_Down, "first" },
        { "okButton", XK_Left, "closeButton" }, // wraps backwards
        { "okButton", XK_Up, "closeButton" },
        { "retryButton", XK_Left, "readout" }, // no tab stop, still a place
        { "retryButton", XK_Up, "readout" },
        { "retryButton", XK_Right, "failButton" }, // passes by the hidden field
        { "failButton", XK_Left, "retryButton" },
        { "closeButton", XK_Right, "okButton" }, // wraps forwards
        { "closeButton", XK_Down, "okButton" },
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.start) + " key " + std::to_string(r.key));
        FocusOn(r.start);
        driver::Key(r.key);
        EXPECT_EQ(NameOf(driver::FocusedControl(*form)), r.lands);
        EXPECT_EQ(NameOf(form->ActiveControl()), r.lands);
    }
    EXPECT_EQ(form->calls, Calls {});
}

TEST_F(LayerWindow, ArrowsInAFieldMoveTheCaretAndKeepTheFocus)
{
    struct Row {
        const char* field;
        unsigned long key;
        int from;
        std::optional<int> to; // no expectation where the toolkit decides
    };
    const Row rows[] = {
        { "first", XK_Left, 3, 2 },
        { "first", XK_Right, 3, 4 },
        { "first", XK_Left, 0, 0 },
        { "first", XK_Right, 6, 6 },
        { "first", XK_Up, 3, std::nullopt },
        { "first", XK_Down, 3, std::nullopt },
        { "readout", XK_Left, 3, 2 },
        { "readout", XK_Right, 6, 6 },
        { "readout", XK_Down, 3, std::nullopt },
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.field) + " key " + std::to_string(r.key) + " from "
            + std::to_string(r.from));
        auto* edit = static_cast<TEdit*>(form->FindControl(r.field));
        edit->SetText("abcdef");
        FocusOn(r.field);
        Input(edit).position(r.from);
        driver::Key(r.key);
        EXPECT_EQ(driver::FocusedControl(*form), edit);
        EXPECT_EQ(form->ActiveControl(), edit);
        if (r.to) {
            EXPECT_EQ(Selection(edit), std::make_pair(*r.to, *r.to));
        }
    }
}

TEST_F(LayerWindow, AFieldEnteredFromTheKeyboardSelectsAllAndAClickPlacesTheCaret)
{
    form->first->SetText("abcdef");
    form->readout->SetText("abcdef");
    form->calls.clear();
    const int all = 6;
    struct Row {
        const char* what;
        const char* from;
        std::function<void()> enter;
        const char* field;
        std::pair<int, int> selection;
    };
    TEdit* first = form->first;
    TEdit* readout = form->readout;
    // Inside the field, left of the text and far right of it.
    auto clickAt = [this](TEdit* edit, bool right) {
        int x = right ? edit->Left() + edit->Width() - 5 : edit->Left() + 3;
        driver::ClickAt(*form, x, edit->Top() + edit->Height() / 2);
    };
    const Row rows[] = {
        { "Tab", "okButton", [] { driver::Key(XK_Tab); }, "first", { 0, all } },
        { "Shift+Tab", "retryButton", [] { driver::Key(XK_Tab, driver::WithShift); }, "first",
            { 0, all } },
        { "Right", "okButton", [] { driver::Key(XK_Right); }, "first", { 0, all } },
        { "Left", "retryButton", [] { driver::Key(XK_Left); }, "readout", { 0, all } },
        { "click right", "okButton", [&] { clickAt(first, true); }, "first", { all, all } },
        { "click left", "okButton", [&] { clickAt(first, false); }, "first", { 0, 0 } },
        { "click right, from a field", "first", [&] { clickAt(readout, true); }, "readout",
            { all, all } },
        { "click left, from a field", "readout", [&] { clickAt(first, false); }, "first",
            { 0, 0 } },
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        FocusOn(r.from);
        auto* edit = static_cast<TEdit*>(form->FindControl(r.field));
        Input(edit).position(2, 3); // some other selection left from earlier
        r.enter();
        EXPECT_EQ(NameOf(driver::FocusedControl(*form)), r.field);
        EXPECT_EQ(NameOf(form->ActiveControl()), r.field);
        EXPECT_EQ(Selection(edit), r.selection);
    }
    EXPECT_EQ(form->calls, Calls {});
}

TEST_F(LayerWindow, SetActiveControlMovesNoFocusUntilTheWindowIsActivatedAgain)
{
    FocusOn("retryButton");
    form->SetActiveControl(form->first);
    driver::Pump();
    EXPECT_EQ(form->ActiveControl(), form->first);
    EXPECT_EQ(driver::FocusedControl(*form), form->retryButton);

    // The active control is no button, so Enter presses the default one, not the focused one.
    driver::Key(XK_Return);
    EXPECT_EQ(form->calls, Calls { "ok" });
    EXPECT_EQ(driver::FocusedControl(*form), form->retryButton);

    Fl_Window other(520, 420, 80, 60, "other");
    other.end();
    other.show();
    ASSERT_TRUE(driver::WaitFor([&] {
        XWindowAttributes a;
        return other.shown() && XGetWindowAttributes(fl_display, fl_xid(&other), &a)
            && a.map_state == IsViewable;
    }));
    XSetInputFocus(fl_display, fl_xid(&other), RevertToParent, CurrentTime);
    ASSERT_TRUE(driver::WaitFor([&] { return Fl::focus() == &other; }));
    EXPECT_EQ(driver::FocusedControl(*form), nullptr);

    XSetInputFocus(fl_display, fl_xid(WindowOf(*form)), RevertToParent, CurrentTime);
    EXPECT_TRUE(driver::WaitFor([&] { return driver::FocusedControl(*form) == form->first; }))
        << "focused: " << NameOf(driver::FocusedControl(*form));
    EXPECT_EQ(form->ActiveControl(), form->first);
    other.hide();
    driver::Pump();
}

TEST_F(LayerWindow, AThrowingHandlerShowsTheErrorBoxAndTheWindowGoesOn)
{
    struct Row {
        const char* what;
        const char* focus;
        std::function<void(TTestForm&)> trigger;
        unsigned long closingKey;
        const char* focusAfter; // a click makes its button the active control
    };
    auto clickFail = [](TTestForm& f) { driver::Click(*f.failButton); };
    const Row rows[] = {
        { "click, closed by Enter", "first", clickFail, XK_Return, "failButton" },
        { "click, closed by Space", "first", clickFail, XK_space, "failButton" },
        { "click, closed by Esc", "okButton", clickFail, XK_Escape, "failButton" },
        { "Alt+F in a field, closed by Esc", "first",
            [](TTestForm&) { driver::Key('f', driver::WithAlt); }, XK_Escape, "first" },
        { "Alt+F in a field, closed by Enter", "readout",
            [](TTestForm&) { driver::Key('f', driver::WithAlt); }, XK_Return, "readout" },
        { "Enter on the button, closed by Space", "failButton",
            [](TTestForm&) { driver::Key(XK_Return); }, XK_space, "failButton" },
        { "Space on the button, closed by Esc", "failButton",
            [](TTestForm&) { driver::Key(XK_space); }, XK_Escape, "failButton" },
        { "F alone on another button, closed by Enter", "okButton",
            [](TTestForm&) { driver::Key('f'); }, XK_Return, "okButton" },
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        FocusOn(r.focus);
        TControl* active = form->FindControl(r.focusAfter);
        form->status->SetCaption("");
        form->calls.clear();
        std::optional<ErrorBox> box;
        driver::SeenBox seen;
        bool stillShownAfterClick = false;
        Calls callsWhileShown;
        bool shown = driver::WhileModal([&] { r.trigger(*form); },
            [&] {
                if (Application->ShownErrorBox())
                    box = *Application->ShownErrorBox();
                seen = driver::LookAtErrorBox("The fail button broke.");
                // The main window ignores the mouse while the box is up.
                driver::Click(*form->okButton);
                driver::Click(*form->retryButton);
                stillShownAfterClick = Application->ShownErrorBox() != nullptr;
                callsWhileShown = form->calls;
            },
            r.closingKey);
        ASSERT_TRUE(shown);
        ASSERT_TRUE(box.has_value());
        EXPECT_EQ(box->message, "The fail button broke.");
        // What the player sees: the program's title and the message with its full stop.
        EXPECT_EQ(seen.title, kProgramTitle);
        EXPECT_EQ(seen.text, "The fail button broke.");
        EXPECT_TRUE(stillShownAfterClick);
        EXPECT_EQ(callsWhileShown, Calls { "fail" });
        EXPECT_EQ(Application->ShownErrorBox(), nullptr) << "the closing key left the box up";

        // What the handler changed before it threw stays changed.
        EXPECT_EQ(form->status->Caption(), "failed");
        EXPECT_TRUE(form->Showing());
        EXPECT_TRUE(driver::WaitFor([&] { return driver::FocusedControl(*form) == active; }))
            << "focused: " << NameOf(driver::FocusedControl(*form));
        EXPECT_EQ(form->ActiveControl(), active);

        driver::Click(*form->okButton);
        EXPECT_EQ(form->calls, (Calls { "fail", "ok" }));
    }
}

TEST_F(LayerWindow, TheCloseBoxAndTheCloseButtonCloseTheWindow)
{
    struct Row {
        const char* what;
        std::function<void(TTestForm&)> close;
        Calls calls;
    };
    const Row rows[] = {
        { "close box", [](TTestForm& f) { driver::RequestClose(f); }, {} },
        { "click on Close", [](TTestForm& f) { driver::Click(*f.closeButton); },
            { "close:closed" } },
        { "Alt+C", [](TTestForm&) { driver::Key('c', driver::WithAlt); }, { "close:closed" } },
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        if (!form->Showing())
            driver::ShowAndFocus(*form);
        form->calls.clear();
        r.close(*form);
        EXPECT_TRUE(driver::WaitFor([&] { return !form->Showing(); }));
        EXPECT_EQ(form->calls, r.calls);
    }
}

// A form class for definitions with faults. Its class name is set per case.
class TBrokenForm : public TForm {
public:
    static inline std::string className;
    TEdit* field = nullptr;
    TLabel* note = nullptr;

    explicit TBrokenForm(TObject* owner)
        : TForm(owner)
    {
    }
    std::string_view ClassName() const override { return className; }
    void fieldChange(TObject*) { }

protected:
    void BindMembers(TFormBinder& binder) override
    {
        binder.Control("field", field);
        binder.Control("note", note);
        binder.Handler("fieldChange", this, &TBrokenForm::fieldChange);
    }
};

struct BrokenDefinition {
    const char* className;
    const char* resource; // the class name in upper case
    const char* text;
    const char* message; // nullptr: loads
};

const BrokenDefinition kBrokenDefinitions[] = {
    { "TLoadsFine", "TLOADSFINE", R"(TLoadsFine Form {
    TEdit field { OnChange: fieldChange }
    TLabel note { Caption: "n" }
})",
        nullptr },
    { "TUnknownClass", "TUNKNOWNCLASS", R"(TUnknownClass Form {
    TEdit field { }
    TLabel note { }
    TMemo memo { }
})",
        "TUNKNOWNCLASS, line 4: unknown control class TMemo" },
    { "TUnknownProperty", "TUNKNOWNPROPERTY", R"(TUnknownProperty Form {
    TLabel note { }
    TEdit field {
        Colour: clRed
    }
})",
        "TUNKNOWNPROPERTY, line 4: TEdit has no property Colour" },
    { "TUnknownFormProperty", "TUNKNOWNFORMPROPERTY", R"(TUnknownFormProperty Form {
    Caption: "x"
    Colour: clRed
    TEdit field { }
    TLabel note { }
})",
        "TUNKNOWNFORMPROPERTY, line 3: TUnknownFormProperty has no property Colour" },
    { "TUnknownHandler", "TUNKNOWNHANDLER", R"(TUnknownHandler Form {
    TEdit field {
        Text: "a"
        OnChange: nobodyChange
    }
    TLabel note { }
})",
        "TUNKNOWNHANDLER, line 4: TUnknownHandler has no handler nobodyChange" },
    { "TUnknownEvent", "TUNKNOWNEVENT", R"(TUnknownEvent Form {
    TEdit field { }
    TLabel note { OnClick: fieldChange }
})",
        "TUNKNOWNEVENT, line 3: TLabel has no event OnClick" },
    { "TExtraMember", "TEXTRAMEMBER", R"(TExtraMember Form {
    TEdit field { }
    TLabel note { }

    TLabel extra { }
})",
        "TEXTRAMEMBER, line 5: TExtraMember has no member extra" },
    { "TWrongType", "TWRONGTYPE", R"(TWrongType Form {
    TLabel note { }
    TLabel field { }
})",
        "TWRONGTYPE, line 3: member field is not a TLabel" },
    { "TMissingMember", "TMISSINGMEMBER", R"(# only the field
TMissingMember Form {
    TEdit field { }
})",
        "TMISSINGMEMBER, line 2: the definition has no control for member note" },
};

[[maybe_unused]] const bool brokenRegistered = [] {
    for (const BrokenDefinition& d : kBrokenDefinitions)
        RegisterResource(d.resource, d.text);
    return true;
}();

TEST(FormLoader, FaultsFailCreateFormNamingTheLineAndResetTheReference)
{
    driver::Initialize();
    for (const BrokenDefinition& d : kBrokenDefinitions) {
        SCOPED_TRACE(d.className);
        TBrokenForm::className = d.className;
        TBrokenForm* form = nullptr;
        std::string message;
        try {
            Application->CreateForm(form);
        } catch (const EFormError& error) {
            message = error.Message();
        }
        if (d.message) {
            EXPECT_EQ(message, d.message);
            EXPECT_EQ(form, nullptr);
        } else {
            EXPECT_EQ(message, "");
            ASSERT_NE(form, nullptr);
            EXPECT_NE(form->field, nullptr);
            EXPECT_NE(form->note, nullptr);
        }
        Application->ReleaseForms();
    }
}

// --- Scaling for a denser screen, checked on the game run as its own process ---

// The game's window on another display: its client size and the bounds of what is drawn.
struct GameWindowSeen {
    int width = 0, height = 0;
    int drawnRight = 0, drawnBottom = 0; // one past the last pixel that is no background
};

std::optional<GameWindowSeen> Look(Display* display, Window window)
{
    XWindowAttributes a;
    if (!XGetWindowAttributes(display, window, &a))
        return std::nullopt;
    XImage* image = XGetImage(display, window, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (!image)
        return std::nullopt;
    GameWindowSeen seen { a.width, a.height };
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if ((XGetPixel(image, x, y) & 0xFFFFFF) != kFormBackground) {
                seen.drawnRight = std::max(seen.drawnRight, x + 1);
                seen.drawnBottom = std::max(seen.drawnBottom, y + 1);
            }
    XDestroyImage(image);
    return seen;
}

// Starts a private X server whose screen reports serverDpi from its size, sets the desktop's
// Xft.dpi resource to xftDpi (none when null), runs the game on it and waits until its window
// is drawn and stays the same.
std::optional<GameWindowSeen> RunGameAt(int serverDpi, const char* xftDpi)
{
    desktop::XServer server(
        xftDpi ? std::string("Xft.dpi:\t") + xftDpi + "\n" : "", serverDpi, "2400x1400x24");
    if (!server.Ready()) {
        ADD_FAILURE() << "Xvfb did not start";
        return std::nullopt;
    }
    desktop::Process game({ QUILLARK_EXE }, { server.Environment() });
    Display* display = server.Connection();
    // Settled: drawn, and the same for a while (a slow run may pause between two controls).
    const auto quiet = Patience(std::chrono::milliseconds(200));
    std::optional<GameWindowSeen> result, last;
    auto since = std::chrono::steady_clock::now();
    desktop::WaitFor(
        [&] {
            std::optional<Window> window = desktop::FindWindow(display, "Quillark v1.01");
            std::optional<GameWindowSeen> seen = window ? Look(display, *window) : std::nullopt;
            const bool same = seen && last && seen->width == last->width
                && seen->height == last->height && seen->drawnRight == last->drawnRight
                && seen->drawnBottom == last->drawnBottom;
            if (!same)
                since = std::chrono::steady_clock::now();
            else if (seen->drawnBottom > 0 && std::chrono::steady_clock::now() - since >= quiet)
                result = seen;
            last = seen;
            return result || !game.Running();
        },
        Patience(std::chrono::seconds(20)));
    if (!result)
        ADD_FAILURE() << "the game's window did not settle on " << server.Name();
    return result;
}

// Runs the game on a private screen and checks its window against the design
// (tests/data/game_layout.tsv): the client area, the lowest and rightmost control's edges (the
// Close button's), 13-pixel text, all scaled by measured/13. Returns the text height the window
// was scaled for, 0 on failure.
int CheckGameWindowAt(int serverDpi, const char* xftDpi)
{
    std::optional<GameWindowSeen> seen = RunGameAt(serverDpi, xftDpi);
    if (!seen)
        return 0;
    const shared::Place client = shared::GamePlace("client");
    int right = 0, bottom = 0;
    for (const shared::Place& place : shared::GameLayout())
        if (place.name != "client" && place.width && place.height) {
            right = std::max(right, place.left + *place.width);
            bottom = std::max(bottom, place.top + *place.height);
        }
    // The window is the design scaled by measured/13 for some whole text height.
    int measured = 0;
    for (int m = 4; m <= 80 && !measured; ++m)
        if (seen->width == std::lround(*client.width * m / 13.0)
            && seen->height == std::lround(*client.height * m / 13.0))
            measured = m;
    EXPECT_NE(measured, 0) << "client " << seen->width << " x " << seen->height;
    if (!measured)
        return 0;
    double ratio = measured / 13.0;
    // The controls grew by the same ratio and still end inside the window.
    EXPECT_NEAR(seen->drawnRight, right * ratio, 2 * ratio);
    EXPECT_NEAR(seen->drawnBottom, bottom * ratio, 2 * ratio);
    EXPECT_LE(seen->drawnRight, seen->width - 40 * ratio + 2);
    EXPECT_LE(seen->drawnBottom, seen->height - 20 * ratio + 2);
    return measured;
}

TEST(Scaling, TheDesktopsXftDpiSetsTheDensityNeverTheScreensSize)
{
    // The screen's millimetres say 25 or 144 dpi; without Xft.dpi the density is 96.
    EXPECT_EQ(CheckGameWindowAt(96, nullptr), 13);
    EXPECT_EQ(CheckGameWindowAt(25, nullptr), 13);
    EXPECT_EQ(CheckGameWindowAt(144, nullptr), 13);
    EXPECT_EQ(CheckGameWindowAt(25, "96"), 13);
    EXPECT_GT(CheckGameWindowAt(96, "144"), 13) << "the text measures no taller at 144 dpi";
    EXPECT_EQ(CheckGameWindowAt(96, "no number"), 13);
}

TEST(Scaling, AnXftDpiOutsideTheSaneRangeCountsAsItsNearestEnd)
{
    const int smallest = CheckGameWindowAt(96, "48"), largest = CheckGameWindowAt(96, "384");
    EXPECT_LT(smallest, 13);
    EXPECT_GT(largest, 2 * 13);
    for (const char* tiny : { "1", "0", "-96" }) {
        SCOPED_TRACE(tiny);
        EXPECT_EQ(CheckGameWindowAt(96, tiny), smallest);
    }
    for (const char* huge : { "100000", "3000000000", "1e10", "1e300", "inf" }) {
        SCOPED_TRACE(huge);
        EXPECT_EQ(CheckGameWindowAt(96, huge), largest);
    }
}

} // namespace
