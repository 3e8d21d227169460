// The component layer and the game on a platform with no screen: the rules that every platform
// shares, checked without a display and without any toolkit linked in.
#include "tests/support/headless_game.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Headless = HeadlessGame;

TEST_F(Headless, ARoundIsPlayedThroughTheLayerAlone)
{
    EXPECT_EQ(Application->Title(), "Headless");
    EXPECT_EQ(Form1->facit->Text(), "21");
    EXPECT_EQ(fake::FocusedControl(), Form1->guess);

    Guess("20");
    EXPECT_EQ(Form1->tries->Text(), "1");
    EXPECT_EQ(Form1->comment->Caption(), "Wrong, too small!");
    EXPECT_EQ(Form1->circle->Brush->Color(), clRed);

    Guess("$15"); // 21 in hexadecimal
    EXPECT_EQ(Form1->tries->Text(), "2");
    EXPECT_EQ(Form1->comment->Caption(), "Bet you can't do it again!");
    EXPECT_EQ(Form1->circle->Brush->Color(), clGreen);

    Guess("21 ");
    ASSERT_EQ(fake::Screen().boxes.size(), 1u);
    EXPECT_EQ(fake::Screen().boxes[0].caption, "Headless");
    EXPECT_EQ(fake::Screen().boxes[0].message, "'21 ' is not a valid integer value.");
    EXPECT_EQ(Form1->tries->Text(), "2");

    fake::Letter('P', true); // Alt+P: Play again
    EXPECT_EQ(Form1->tries->Text(), "0");
    EXPECT_EQ(Form1->guess->Text(), "");
    EXPECT_EQ(Form1->comment->Caption(), "");
    EXPECT_EQ(Form1->circle->Brush->Color(), clWhite);
}

TEST_F(Headless, TheDialogKeyboardDecidesWhereKeysGo)
{
    TControl* guess = Form1->guess;
    TControl* ok = Form1->BitBtn1;
    TControl* again = Form1->PlayAgn;
    TControl* close = Form1->BitBtn3;
    TControl* tries = Form1->tries;
    struct Step {
        KeyStroke::Key key;
        bool shift;
        TControl* focus;
    };
    for (const Step& step : {
             Step { KeyStroke::Tab, false, ok },
             Step { KeyStroke::Tab, false, again },
             Step { KeyStroke::Tab, false, close },
             Step { KeyStroke::Tab, false, guess }, // tries and the hidden answer are passed by
             Step { KeyStroke::Tab, true, close },
             Step { KeyStroke::Right, false, guess }, // arrows wrap round from a button
             Step { KeyStroke::Left, false, guess }, // and move the caret in a field
             Step { KeyStroke::Tab, false, ok },
             Step { KeyStroke::Up, false, tries }, // arrows do not skip a field without a tab stop
             Step { KeyStroke::Tab, false, ok },
             Step { KeyStroke::Escape, false, ok },
         }) {
        EXPECT_TRUE(fake::Key(step.key, step.shift));
        EXPECT_EQ(fake::FocusedControl(), step.focus) << "after key " << step.key;
    }

    // A letter alone presses a button while a button has the focus, never from a field.
    ASSERT_EQ(fake::FocusedControl(), ok);
    EXPECT_TRUE(fake::Letter('O', false));
    EXPECT_EQ(fake::Screen().boxes.size(), 1u) << "OK with an empty guess";
    guess->SetFocus();
    EXPECT_FALSE(fake::Letter('O', false));
    EXPECT_FALSE(fake::Letter('X', true)); // no button has it
    EXPECT_EQ(fake::Screen().boxes.size(), 1u);

    // Enter presses the focused button, or the default one from a field.
    fake::Type(*Form1->guess, "7");
    Form1->PlayAgn->SetFocus();
    EXPECT_TRUE(fake::Key(KeyStroke::Enter));
    EXPECT_EQ(Form1->guess->Text(), "") << "Enter on Play again started a new round";
    Form1->guess->SetFocus();
    fake::Type(*Form1->guess, "7");
    EXPECT_TRUE(fake::Key(KeyStroke::Enter));
    EXPECT_EQ(Form1->tries->Text(), "1");

    // Close closes the window.
    fake::Letter('C', true);
    EXPECT_FALSE(Form1->Showing());
}

TEST(HeadlessScaling, ADenserScreenGrowsEveryControlByTheMeasuredText)
{
    fake::Screen() = {};
    fake::Screen().dpi = 144;
    Application->Initialize();
    SetLocalTimeSource(PinnedClock);
    Application->CreateForm(Form1);
    // 11 pixels at 144 dpi is 17; text of that font is 20 pixels tall, not the designed 13.
    const double ratio = 20.0 / 13;
    auto scaled = [ratio](int v) { return static_cast<int>(std::lround(v * ratio)); };
    EXPECT_EQ(Form1->BitBtn1->Bounds(),
        (TRect { scaled(64), scaled(168), scaled(64 + 73) - scaled(64),
            scaled(168 + 25) - scaled(168) }));
    // Fields keep the height their font gives them; labels fit their text.
    EXPECT_EQ(Form1->guess->Height(), fake::TextHeight(Form1->guess->Font()) + 8);
    EXPECT_EQ(Form1->Label2->Width(), fake::TextWidth("Enter your value here"));
    EXPECT_EQ(Form1->Label1->Font().Height, scaled(19));
    Application->ReleaseForms();
    Form1 = nullptr;
    SetLocalTimeSource(nullptr);
}

} // namespace
