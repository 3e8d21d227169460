// The program's course on a platform whose loop never blocks, as a page's does: Run returns at
// once, the error box is dismissed later, and meanwhile nothing reaches the window's controls.
#include "components/exceptions.h"
#include "components/resources.h"
#include "tests/support/headless_game.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// The game started as the entry routine starts it, with the boxes held until dismissed.
class Course : public testing::Test {
protected:
    void SetUp() override
    {
        fake::Screen() = {};
        fake::Screen().holdBoxes = true;
        Application->Initialize();
        SetLocalTimeSource(PinnedClock);
    }
    void TearDown() override
    {
        while (fake::HeldBoxes() > 0)
            fake::DismissBox();
        Application->ReleaseForms();
        Form1 = nullptr;
        SetLocalTimeSource(nullptr);
    }
    static void Start()
    {
        Application->CreateForm(Form1);
        Application->Run();
    }
    static void Guess(const std::string& text)
    {
        Form1->guess->SelectAll();
        fake::Type(*Form1->guess, text);
        fake::Key(KeyStroke::Enter);
    }
};

TEST_F(Course, RunReturnsAtOnceAndTheProgramEndsWhenItsWindowCloses)
{
    Start();
    EXPECT_EQ(fake::Screen().runs, 1);
    EXPECT_TRUE(Form1->Showing());
    EXPECT_EQ(fake::FocusedControl(), Form1->guess);
    Guess("20");
    EXPECT_EQ(Form1->tries->Text(), "1");
    EXPECT_EQ(fake::Screen().quits, 0);
    fake::Letter('C', true);
    EXPECT_FALSE(Form1->Showing());
    EXPECT_EQ(fake::Screen().quits, 1);
}

TEST_F(Course, WhileTheBoxIsUpNothingReachesTheControlsAndAfterItTheKeyboardIsBack)
{
    Start();
    Guess("");
    ASSERT_EQ(fake::HeldBoxes(), 1);
    ASSERT_EQ(fake::FocusedControl(), nullptr) << "the box has the keyboard";
    accessibility::Reporter& reporter = Application->Accessibility();
    struct Row {
        const char* what;
        std::function<void()> act;
    };
    for (const Row& r : {
             Row { "a screen reader's click on OK",
                 [&] { reporter.NodeFor(*Form1->BitBtn1)->DoAction(); } },
             Row { "a click that the native button reports",
                 [] { static_cast<backend::Button&>(*Form1->PlayAgn).Pressed(); } },
             // Keys that reach the window anyway (sent by another program) are used up.
             Row { "Enter", [] { EXPECT_TRUE(Form1->DialogKey({ KeyStroke::Enter })); } },
             Row { "Alt+P",
                 [] {
                     EXPECT_TRUE(Form1->DialogKey({ KeyStroke::Other, 'P', false, false, true }));
                 } },
             Row { "Tab", [] { EXPECT_TRUE(Form1->DialogKey({ KeyStroke::Tab })); } },
             Row { "a key for the field itself",
                 [] {
                     EXPECT_FALSE(Form1->guess->Keeps(KeyStroke { KeyStroke::Other, '7' }));
                 } },
             Row { "a client's edit of the count",
                 [&] { reporter.NodeFor(*Form1->tries)->Replace(0, 1, "5"); } },
             Row { "a client's selection", [&] { reporter.NodeFor(*Form1->guess)->Select(0, 0); } },
             Row { "a client's focus on a button",
                 [&] { reporter.NodeFor(*Form1->PlayAgn)->Focus(); } },
             Row { "a paste", [] { Form1->guess->Pasted("42"); } },
         }) {
        SCOPED_TRACE(r.what);
        r.act();
        EXPECT_EQ(fake::Screen().boxes.size(), 1u);
        EXPECT_EQ(Form1->tries->Text(), "0");
        EXPECT_EQ(Form1->guess->Text(), "");
        EXPECT_EQ(Form1->guess->Caret(), Form1->guess->Anchor());
        EXPECT_EQ(Form1->ActiveControl(), Form1->guess);
    }
    EXPECT_EQ(fake::FocusedControl(), nullptr);

    fake::DismissBox();
    EXPECT_EQ(Application->ShownErrorBox(), nullptr);
    EXPECT_EQ(fake::FocusedControl(), Form1->guess) << "the keyboard is back where it was";
    Guess("20");
    EXPECT_EQ(Form1->tries->Text(), "1");
    EXPECT_EQ(fake::Screen().quits, 0);
}

TEST_F(Course, AWindowClosedUnderTheBoxEndsTheProgramOnceTheBoxIsDismissed)
{
    Start();
    Guess("x");
    ASSERT_EQ(fake::HeldBoxes(), 1);
    Form1->CloseRequested(); // another program asks the window to close
    EXPECT_FALSE(Form1->Showing());
    EXPECT_EQ(fake::Screen().quits, 0);
    fake::DismissBox();
    EXPECT_EQ(fake::Screen().quits, 1);
}

// The entry routine's rule: an exception from start-up shows the box, then main returns; where
// the box outlives main (a page), its dismissal ends the program.
TEST_F(Course, AStartThatFailsShowsTheBoxAndItsDismissalEndsTheProgram)
{
    Application->ShowException(EConvertError("the start failed"));
    ASSERT_EQ(fake::HeldBoxes(), 1);
    EXPECT_EQ(fake::Screen().boxes[0].message, "the start failed.");
    EXPECT_EQ(fake::Screen().quits, 0);
    fake::DismissBox();
    EXPECT_EQ(fake::Screen().quits, 1);
}

// A window whose OnCreate fails.
class TFailing : public TForm {
public:
    explicit TFailing(TObject* owner)
        : TForm(owner)
    {
    }
    std::string_view ClassName() const override { return "TFailing"; }
    void FormCreate(TObject*) { throw EConvertError("'' is not a valid integer value"); }

protected:
    void BindMembers(TFormBinder& binder) override
    {
        binder.Handler("FormCreate", this, &TFailing::FormCreate);
    }
};

[[maybe_unused]] const bool g_failing
    = RegisterResource("TFAILING", "TFailing Failing {\n    OnCreate: FormCreate\n}\n");

// A box from OnCreate is no failed start: once it is dismissed the program shows its window.
TEST_F(Course, ABoxWhileTheWindowIsMadeLeavesTheProgramToRun)
{
    TFailing* failing = nullptr;
    fake::Screen().holdBoxes = false;
    Application->CreateForm(failing);
    ASSERT_NE(failing, nullptr);
    EXPECT_EQ(fake::Screen().boxes.size(), 1u);
    EXPECT_EQ(fake::Screen().quits, 0);
    Application->Run();
    EXPECT_TRUE(failing->Showing());
    EXPECT_EQ(fake::Screen().quits, 0);
}

} // namespace
