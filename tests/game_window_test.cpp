// The game's main window, driven with real key and mouse events.
#include "platform/application.h"
#include "platform/errorbox.h"
#include "platform/form_window.h"
#include "quillark/quillark.h"
#include "rng/rng.h"
#include "tests/support/window_driver.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

namespace {

// Seeds with 1700000000: the first round's answer is 21.
LocalTime PinnedClock() { return { 2023, 11, 14, 17, 13, 20 }; }

class GameWindow : public testing::Test {
protected:
    void SetUp() override
    {
        driver::Initialize();
        SetLocalTimeSource(PinnedClock);
        Application->CreateForm(Form1);
        driver::ShowAndFocus(*Form1);
    }
    void TearDown() override
    {
        Application->ReleaseForms();
        Form1 = nullptr;
        SetLocalTimeSource(nullptr);
    }
};

TEST_F(GameWindow, StartsWithTheAnswerDrawnAndTheFocusInTheGuess)
{
    EXPECT_EQ(Form1->facit->Text(), "21");
    EXPECT_EQ(Form1->tries->Text(), "0");
    EXPECT_EQ(driver::FocusedControl(*Form1), Form1->guess);
    EXPECT_EQ(Form1->Window()->label(), std::string("Quillark v1.01"));
}

TEST_F(GameWindow, MissesAndHitFromTheKeyboard)
{
    driver::Type("5");
    driver::Key(XK_Return);
    EXPECT_EQ(Form1->comment->Caption(), "Wrong, too small!");
    EXPECT_EQ(Form1->circle->Brush->Color(), clRed);
    EXPECT_EQ(Form1->tries->Text(), "1");

    driver::Key(XK_BackSpace);
    driver::Type("21");
    driver::Key(XK_Return);
    EXPECT_EQ(Form1->comment->Caption(), "Bet you can't do it again!");
    EXPECT_EQ(Form1->circle->Brush->Color(), clGreen);
    EXPECT_EQ(Form1->tries->Text(), "2");
}

TEST_F(GameWindow, InvalidGuessShowsTheErrorBoxAndChangesNothing)
{
    driver::Type("4x");
    std::string message;
    bool shown = driver::WhileModal([] { driver::Key(XK_Return); },
        [&] { message = ShownErrorBox() ? ShownErrorBox()->message : ""; }, XK_Escape);
    EXPECT_TRUE(shown);
    EXPECT_EQ(message, "'4x' is not a valid integer value.");
    EXPECT_EQ(Form1->tries->Text(), "0");
    EXPECT_EQ(Form1->circle->Brush->Color(), clWhite);
    EXPECT_EQ(driver::FocusedControl(*Form1), Form1->guess);
}

} // namespace
