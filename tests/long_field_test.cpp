// The guess field holding far more than it is wide, up to its limit of 32,767 characters, as a
// paste leaves it: the caret, the end of the text and every edit show, and a click reaches the
// characters it lands on. Read from the window's pixels.
// GoogleTest comes before X11, whose None macro would clash with it.
#include <gtest/gtest.h>

#include "quillark/quillark.h"
#include "tests/support/game_session.h"
#include "tests/support/screen_text.h"
#include "tests/support/widgets.h"
#include "tests/support/window_driver.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <string>
#include <vector>

namespace {

LocalTime PinnedClock() { return { 2023, 11, 14, 17, 13, 20 }; }

class LongField : public testing::Test {
protected:
    void SetUp() override { StartGame(PinnedClock); }
    void TearDown() override { EndGame(); }

    static TEdit& Guess() { return *Form1->guess; }
    static Window FormWindow() { return fl_xid(WindowOf(*Form1)); }

    // The field's pixels inside its sunken border, row by row.
    struct Picture {
        int width = 0, height = 0;
        std::vector<unsigned long> pixels;
        bool operator==(const Picture& other) const { return pixels == other.pixels; }
        bool Dark(int x, int y) const
        {
            const unsigned long p = pixels[static_cast<size_t>(y * width + x)];
            return ((p >> 16) & 0xFF) < 0x80 && ((p >> 8) & 0xFF) < 0x80 && (p & 0xFF) < 0x80;
        }
    };
    static Picture Field()
    {
        driver::Pump();
        XSync(fl_display, False);
        const TEdit& g = Guess();
        Picture picture { g.Width() - 4, g.Height() - 4, {} };
        XImage* image = XGetImage(fl_display, FormWindow(), g.Left() + 2, g.Top() + 2,
            static_cast<unsigned>(picture.width), static_cast<unsigned>(picture.height), AllPlanes,
            ZPixmap);
        if (!image)
            return picture;
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x)
                picture.pixels.push_back(XGetPixel(image, x, y) & 0xFFFFFF);
        XDestroyImage(image);
        return picture;
    }
    // The caret: a column dark from the text's top to its bottom, which no digit has.
    static bool CaretShows(const Picture& p)
    {
        for (int x = 0; x < p.width; ++x) {
            int run = 0, longest = 0;
            for (int y = 0; y < p.height; ++y) {
                run = p.Dark(x, y) ? run + 1 : 0;
                longest = std::max(longest, run);
            }
            if (longest >= 13) // the text's line height
                return true;
        }
        return false;
    }
    // How much of `text` the window shows.
    static std::string Shown(const std::string& text)
    {
        driver::Pump();
        static screen::TextReader reader(fl_display);
        EXPECT_EQ(reader.Problem(), "");
        return reader.ShownPart(FormWindow(), text);
    }
    // The left button pressed at x, moved to `toX` and released there, with the events handled
    // one by one.
    static void Drag(int x, int toX, int y)
    {
        int rootX = 0, rootY = 0;
        Window child;
        XTranslateCoordinates(
            fl_display, FormWindow(), DefaultRootWindow(fl_display), x, y, &rootX, &rootY, &child);
        const int toRootX = rootX + toX - x;
        XTestFakeMotionEvent(fl_display, -1, rootX, rootY, CurrentTime);
        driver::Pump();
        XTestFakeButtonEvent(fl_display, 1, True, CurrentTime);
        driver::Pump();
        for (int step = 1; step <= 4; ++step) {
            XTestFakeMotionEvent(
                fl_display, -1, rootX + (toRootX - rootX) * step / 4, rootY, CurrentTime);
            driver::Pump();
        }
        XTestFakeButtonEvent(fl_display, 1, False, CurrentTime);
        driver::Pump();
    }
    // A click at a point of the field, `fromRight` pixels inside its right border or else
    // `fromLeft` inside its left one.
    static void ClickInField(int fromLeft, int fromRight = -1)
    {
        const TEdit& g = Guess();
        const int x
            = fromRight >= 0 ? g.Left() + g.Width() - 2 - fromRight : g.Left() + 2 + fromLeft;
        driver::ClickAt(*Form1, x, g.Top() + g.Height() / 2);
    }
};

TEST_F(LongField, ShowsTheCaretTheEndAndEveryEdit)
{
    for (const int length : { 1500, 32767 }) {
        SCOPED_TRACE(length);
        // Distinct marks at the end, blanks around them so that they stand apart; room for two
        // more characters.
        const std::string text = std::string(static_cast<size_t>(length - 6), '1') + " 42 ";
        Guess().SetText(text);
        driver::Key(XK_End);
        ASSERT_EQ(Guess().Caret(), length - 2);
        EXPECT_TRUE(CaretShows(Field()));
        EXPECT_EQ(Shown("42"), "42");

        // Typed at the end, up to the field's limit, and taken back.
        driver::Type("7 ");
        EXPECT_EQ(Guess().Text().size(), static_cast<size_t>(length));
        EXPECT_EQ(Shown("42 7"), "42 7");
        EXPECT_TRUE(CaretShows(Field()));
        driver::Key(XK_BackSpace);
        driver::Key(XK_BackSpace);
        EXPECT_TRUE(Guess().Text() == text);
        EXPECT_EQ(Shown("42 7"), "42 ");
        EXPECT_TRUE(CaretShows(Field()));

        // Typed over three characters in the middle: the field follows the caret there.
        Guess().Select(length / 2, length / 2 + 3);
        driver::Type(" 9 ");
        EXPECT_EQ(Guess().Caret(), length / 2 + 3);
        EXPECT_EQ(Shown("9"), "9");
        EXPECT_TRUE(CaretShows(Field()));

        // Home and End bring the ends back.
        driver::Key(XK_End);
        EXPECT_EQ(Shown("42"), "42");
        driver::Key(XK_Home);
        EXPECT_EQ(Guess().Caret(), 0);
        EXPECT_EQ(Shown("42"), "");
        Guess().SetText("");
    }
}

TEST_F(LongField, AClickPlacesTheCaretOnTheCharacterUnderIt)
{
    const int length = 32767;
    Guess().SetText(std::string(static_cast<size_t>(length), '1'));
    driver::Key(XK_End);
    // Shown: the end of the text, the caret at the field's right end.
    ClickInField(0, 3);
    EXPECT_GE(Guess().Caret(), length - 2);
    ClickInField(3);
    const int left = Guess().Caret();
    EXPECT_GT(left, length - 40); // a field shows some 15 of these characters
    EXPECT_LT(left, length - 5);
    EXPECT_EQ(Guess().Anchor(), left);
    // Dragged from a little further on (a press where the last click was makes a double
    // click) to the end, as a hand does it: the characters between are selected.
    Drag(Guess().Left() + 15, Guess().Left() + Guess().Width() - 5, Guess().Top() + 10);
    EXPECT_NE(Guess().Anchor(), Guess().Caret());
    EXPECT_GE(std::min(Guess().Anchor(), Guess().Caret()), length - 40);
}

} // namespace
