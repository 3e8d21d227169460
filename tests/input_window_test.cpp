// The game's window under real input that players produce beyond typing: keys of other layouts
// and dead keys, pastes of any size and kind through the real X clipboard, and quick mouse
// gestures.
#include "components/errorbox.h"
#include "quillark/quillark.h"
#include "tests/support/game_session.h"
#include "tests/support/window_driver.h"
#include "utf8/utf8.h"

#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <csignal>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

LocalTime PinnedClock() { return { 2023, 11, 14, 17, 13, 20 }; } // the answer is 21

// Another X client owning a selection with the given text, as a text editor does after a
// copy: xclip, which hands out large texts in chunks (INCR) as such programs do.
class SelectionOwner {
public:
    SelectionOwner(const std::string& text, const char* selection)
    {
        Atom atom = XInternAtom(fl_display, selection, False);
        Window before = XGetSelectionOwner(fl_display, atom);
        int input[2];
        if (pipe(input) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            dup2(input[0], STDIN_FILENO);
            close(input[0]);
            close(input[1]);
            execlp("xclip", "xclip", "-quiet", "-selection",
                std::string(selection) == "PRIMARY" ? "primary" : "clipboard", "-i",
                static_cast<char*>(nullptr));
            _exit(127);
        }
        close(input[0]);
        for (std::size_t done = 0; done < text.size();) {
            ssize_t n = write(input[1], text.data() + done, text.size() - done);
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        close(input[1]);
        m_owning = driver::WaitFor([&] {
            Window owner = XGetSelectionOwner(fl_display, atom);
            return owner != None && owner != before;
        });
    }
    ~SelectionOwner()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    SelectionOwner(const SelectionOwner&) = delete;
    SelectionOwner& operator=(const SelectionOwner&) = delete;
    bool Owning() const { return m_owning; }

private:
    pid_t m_pid = -1;
    bool m_owning = false;
};

// Keys for symbols the test keyboard lacks, such as another layout's letters or dead keys: each
// symbol is given a key code that has none, and the codes are freed again afterwards.
class SpareKeys {
public:
    explicit SpareKeys(std::initializer_list<KeySym> symbols)
    {
        int first = 0, last = 0, perCode = 0;
        XDisplayKeycodes(fl_display, &first, &last);
        KeySym* map = XGetKeyboardMapping(
            fl_display, static_cast<KeyCode>(first), last - first + 1, &perCode);
        auto symbol = symbols.begin();
        for (int code = first; code <= last && symbol != symbols.end(); ++code) {
            bool unused = true;
            for (int i = 0; i < perCode; ++i)
                unused = unused && map[(code - first) * perCode + i] == NoSymbol;
            if (!unused)
                continue;
            KeySym one = *symbol++;
            XChangeKeyboardMapping(fl_display, code, 1, &one, 1);
            m_codes.push_back({ one, static_cast<KeyCode>(code) });
        }
        XFree(map);
        XSync(fl_display, False);
        driver::Pump();
    }
    ~SpareKeys()
    {
        for (const auto& [symbol, code] : m_codes) {
            KeySym none = NoSymbol;
            XChangeKeyboardMapping(fl_display, code, 1, &none, 1);
        }
        XSync(fl_display, False);
        driver::Pump();
    }
    SpareKeys(const SpareKeys&) = delete;
    SpareKeys& operator=(const SpareKeys&) = delete;

    bool Mapped(std::size_t count) const { return m_codes.size() == count; }
    // Presses and releases the key of a symbol, then lets the program handle it.
    void Press(KeySym symbol) const
    {
        for (const auto& [mapped, code] : m_codes) {
            if (mapped != symbol)
                continue;
            XTestFakeKeyEvent(fl_display, code, True, CurrentTime);
            XTestFakeKeyEvent(fl_display, code, False, CurrentTime);
        }
        XSync(fl_display, False);
        driver::Pump();
    }

private:
    std::vector<std::pair<KeySym, KeyCode>> m_codes;
};

std::string Repeated(std::string_view piece, std::size_t times)
{
    std::string text;
    text.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

class GameInput : public testing::Test {
protected:
    void SetUp() override { StartGame(PinnedClock); }
    void TearDown() override { EndGame(); }

    // Copies text elsewhere, then pastes it into the guess with Ctrl+V and waits until the
    // field has taken it.
    static void PasteIntoGuess(const std::string& text)
    {
        SelectionOwner owner(text, "CLIPBOARD");
        ASSERT_TRUE(owner.Owning()) << "xclip did not take the clipboard";
        const std::string before = Form1->guess->Text();
        driver::Key('v', driver::WithCtrl);
        ASSERT_TRUE(driver::WaitFor([&] { return Form1->guess->Text() != before; }))
            << "the paste did not arrive";
    }

    // The error box that Enter opens now: what it was given and the lines it drew.
    static std::optional<ErrorBox> BoxOnEnter()
    {
        return driver::ErrorBoxDuring([] { driver::Key(XK_Return); });
    }
};

// Every key reaches the field through the input method, the very first one too, which opens
// it: another layout's letter becomes its character, and a dead key composes with the next.
TEST_F(GameInput, KeysGoThroughTheInputMethodFromTheFirstOn)
{
    SpareKeys keys { XK_Cyrillic_a, XK_dead_acute };
    ASSERT_TRUE(keys.Mapped(2)) << "the test keyboard has no free key codes";
    keys.Press(XK_Cyrillic_a);
    keys.Press(XK_dead_acute);
    driver::Type("e");
    EXPECT_EQ(Form1->guess->Text(), "\u0430\u00e9");
}

TEST_F(GameInput, APasteGoesInAsItStandsUpToItsFirstLineBreak)
{
    PasteIntoGuess("  42  \nsecond line");
    EXPECT_EQ(Form1->guess->Text(), "  42  ");
    // Its trailing blanks make it no number, as if typed.
    std::optional<ErrorBox> box = BoxOnEnter();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->message, "'  42  ' is not a valid integer value.");
    EXPECT_EQ(Form1->tries->Text(), "0");

    driver::Key('a', driver::WithCtrl);
    driver::Key(XK_BackSpace);
    PasteIntoGuess("  21\r\n");
    EXPECT_EQ(Form1->guess->Text(), "  21");
    driver::Key(XK_Return);
    EXPECT_EQ(Form1->comment->Caption(), "Did you cheat huh?!?");
}

TEST_F(GameInput, TheMiddleButtonPastesThePrimarySelection)
{
    SelectionOwner owner("7 ", "PRIMARY");
    ASSERT_TRUE(owner.Owning());
    driver::MiddleClick(*Form1->guess);
    ASSERT_TRUE(driver::WaitFor([] { return !Form1->guess->Text().empty(); }));
    EXPECT_EQ(Form1->guess->Text(), "7 ");
}

TEST_F(GameInput, AHugePasteIsCutToTheFieldsLimitAndTheGameGoesOn)
{
    PasteIntoGuess(std::string(2'000'000, '7'));
    EXPECT_EQ(Form1->guess->Text(), std::string(32767, '7'));
    std::optional<ErrorBox> box = BoxOnEnter();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->message, "Format result longer than 4096 characters.");
}

TEST_F(GameInput, TheMessageLimitCountsCharactersNotBytes)
{
    const std::string text = Repeated("\u00e9", 2100); // 2100 characters, 4200 bytes
    PasteIntoGuess(text);
    ASSERT_EQ(Form1->guess->Text(), text);
    std::optional<ErrorBox> box = BoxOnEnter();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->message, "'" + text + "' is not a valid integer value.");
}

TEST_F(GameInput, TheErrorBoxWrapsLongLinesBetweenCharacters)
{
    const std::string text = Repeated("\u20ac", 400);
    PasteIntoGuess(text);
    std::optional<ErrorBox> box = BoxOnEnter();
    ASSERT_TRUE(box);
    ASSERT_GT(box->lines.size(), 2u) << "the message should need several lines";
    std::string joined;
    for (const std::string& line : box->lines) {
        EXPECT_EQ(ValidUtf8(line), line) << "a line that splits a character: " << line;
        joined += line;
    }
    EXPECT_EQ(joined, box->message);
}

TEST_F(GameInput, ClearingAHugeSelectedTextLeavesNoTraceInTheField)
{
    PasteIntoGuess(std::string(10'000, '7'));
    driver::Key('a', driver::WithCtrl);
    driver::Key(XK_BackSpace);
    ASSERT_EQ(Form1->guess->Text(), "");
    // Inside the sunken border the field is white, but for the caret at its left end.
    TEdit& g = *Form1->guess;
    for (int y = g.Top() + 3; y < g.Top() + g.Height() - 2; ++y)
        for (int x = g.Left() + 8; x < g.Left() + g.Width() - 3; ++x)
            ASSERT_EQ(driver::PixelAt(*Form1, x, y), 0xFFFFFFu) << "at " << x << "," << y;
}

TEST_F(GameInput, AButtonActsOnlyWhenTheMouseIsReleasedOverIt)
{
    driver::Type("50");
    struct Row {
        TBitBtn* button;
        bool releasedOver;
    };
    // Released elsewhere first: nothing happens. Released over it: it acts.
    for (const Row& r : { Row { Form1->BitBtn1, false }, Row { Form1->BitBtn3, false },
             Row { Form1->BitBtn1, true } }) {
        SCOPED_TRACE(r.button->Name() + (r.releasedOver ? " released over it" : " left"));
        const int x = r.button->Left() + r.button->Width() / 2;
        const int y = r.button->Top() + r.button->Height() / 2;
        const int awayX = r.releasedOver ? x + 2 : x + 300, awayY = r.releasedOver ? y : y + 300;
        const std::string tries = Form1->tries->Text();
        driver::PressMoveRelease(*Form1, x, y, awayX, awayY);
        ASSERT_TRUE(Form1->Showing());
        EXPECT_EQ(Form1->tries->Text(), r.releasedOver ? "1" : tries);
    }
}

TEST_F(GameInput, TheErrorBoxsButtonActsOnlyWhenTheMouseIsReleasedOverIt)
{
    driver::Type("x");
    // Inside the box: pressed on OK and released far from it, all at once as a quick hand
    // does, the box stays; pressed and released on OK, it closes.
    bool stayed = false, closed = false;
    const bool opened = driver::WhileModal([] { driver::Key(XK_Return); },
        [&] {
            Fl_Window* box = Fl::modal();
            Fl_Widget* ok = nullptr;
            for (int i = 0; box && i < box->children(); ++i)
                if (box->child(i)->label() && std::string(box->child(i)->label()) == "OK")
                    ok = box->child(i);
            ASSERT_TRUE(ok) << "no OK button in the box";
            Window child;
            int x, y;
            XTranslateCoordinates(fl_display, fl_xid(box), DefaultRootWindow(fl_display),
                ok->x() + ok->w() / 2, ok->y() + ok->h() / 2, &x, &y, &child);
            auto pressMoveRelease = [&](int toX, int toY) {
                XTestFakeMotionEvent(fl_display, -1, x, y, CurrentTime);
                XTestFakeButtonEvent(fl_display, 1, True, CurrentTime);
                XTestFakeMotionEvent(fl_display, -1, toX, toY, CurrentTime);
                XTestFakeButtonEvent(fl_display, 1, False, CurrentTime);
                XSync(fl_display, False);
            };
            pressMoveRelease(x + 300, y + 300);
            driver::Pump();
            stayed = box->shown() != 0;
            pressMoveRelease(x + 2, y);
            closed = driver::WaitFor([&] { return !box->shown(); });
        },
        XK_Escape); // closes the box if it is still open; the main window ignores it
    ASSERT_TRUE(opened) << "no error box opened";
    EXPECT_TRUE(stayed) << "a release away from OK closed the box";
    EXPECT_TRUE(closed) << "a release over OK left the box open";
    EXPECT_EQ(Form1->tries->Text(), "0");
}

} // namespace
