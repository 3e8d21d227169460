// The game's main window, driven with real key and mouse events.
#include "components/application.h"
#include "components/errorbox.h"
#include "quillark/quillark.h"
#include "rng/rng.h"
#include "tests/support/game_session.h"
#include "tests/support/shared_data.h"
#include "tests/support/widgets.h"
#include "tests/support/window_driver.h"

#include <gtest/gtest.h>

#include <FL/Fl_Window.H>

#include <X11/keysym.h>

#include <climits>
#include <cstdlib>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

// Seeds with 1700000000: the first round's answer is 21.
LocalTime PinnedClock() { return { 2023, 11, 14, 17, 13, 20 }; }

// A clock that reads a list of times, one per reading, and repeats the last one; it counts
// its readings so a test can tell how often the answer was drawn.
std::vector<LocalTime> g_times;
int g_readings = 0;

LocalTime ListedClock()
{
    LocalTime now = g_times.at(std::min<size_t>(g_readings, g_times.size() - 1));
    ++g_readings;
    return now;
}

void UseClock(std::vector<LocalTime> times)
{
    g_times = std::move(times);
    g_readings = 0;
    SetLocalTimeSource(ListedClock);
}

LocalTime Later(LocalTime t, int seconds)
{
    t.second += seconds; // stays inside the minute in every use below
    return t;
}

// The first raw draw after seeding with a time's clock count.
int FirstRaw(const LocalTime& t)
{
    Seed(static_cast<std::uint32_t>(ClockCount(t)));
    return NextRaw();
}

// What a round started at time t hides: the first draw, 0..99, plus one.
int AnswerAt(const LocalTime& t) { return FirstRaw(t) % 100 + 1; }

// What the player sees of a round.
struct Round {
    std::string guess, tries, comment;
    TColor circle;
    friend bool operator==(const Round&, const Round&) = default;
};

Round Now()
{
    return { Form1->guess->Text(), Form1->tries->Text(), Form1->comment->Caption(),
        Form1->circle->Brush->Color() };
}

void PrintTo(const Round& r, std::ostream* os)
{
    *os << "{guess '" << r.guess << "', tries '" << r.tries << "', comment '" << r.comment
        << "', circle " << int(r.circle.r) << "," << int(r.circle.g) << "," << int(r.circle.b)
        << "}";
}

class Game : public testing::Test {
protected:
    void Start(LocalTimeSource clock) { StartGame(clock); }
    void TearDown() override { EndGame(); }
};

class GameWindow : public Game {
protected:
    void SetUp() override { Start(PinnedClock); }

    // Replaces a field's whole text the way a player does: click into it, select all, type.
    static void Retype(TEdit& field, std::string_view text)
    {
        driver::Click(field);
        driver::Key('a', driver::WithCtrl);
        driver::Key(XK_BackSpace);
        driver::Type(text);
        ASSERT_EQ(field.Text(), text);
    }

    // The message of the error box that action opens, or nothing when no box opens.
    static std::optional<std::string> BoxDuring(const std::function<void()>& action)
    {
        std::optional<ErrorBox> box = driver::ErrorBoxDuring(action);
        return box ? std::optional(box->message) : std::nullopt;
    }
    static void PressEnter() { driver::Key(XK_Return); }
    static void ClickOk() { driver::Click(*Form1->BitBtn1); }

    // The colour painted at the circle's centre.
    static unsigned long CirclePixel()
    {
        TShape& c = *Form1->circle;
        return driver::PixelAt(*Form1, c.Left() + c.Width() / 2, c.Top() + c.Height() / 2);
    }
};

TEST_F(GameWindow, StartsWithTheAnswerDrawnAndTheFocusInTheGuess)
{
    EXPECT_EQ(Form1->facit->Text(), "21");
    EXPECT_EQ(Form1->tries->Text(), "0");
    EXPECT_EQ(driver::FocusedControl(*Form1), Form1->guess);
    EXPECT_EQ(WindowOf(*Form1)->label(), std::string("Quillark v1.01"));
}

TEST_F(GameWindow, EveryControlHasItsDesignedPlace)
{
    for (const shared::Place& place : shared::GameLayout()) {
        SCOPED_TRACE(place.name);
        if (place.name == "client") {
            EXPECT_EQ(Form1->Peer().ScreenBounds().width, *place.width);
            EXPECT_EQ(Form1->Peer().ScreenBounds().height, *place.height);
            continue;
        }
        const TControl* control = Form1->FindControl(place.name);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->Left(), place.left);
        EXPECT_EQ(control->Top(), place.top);
        if (place.width) {
            EXPECT_EQ(control->Width(), *place.width);
        }
        if (place.height) {
            EXPECT_EQ(control->Height(), *place.height);
        }
    }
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
        [&] {
            message = Application->ShownErrorBox() ? Application->ShownErrorBox()->message : "";
        },
        XK_Escape);
    EXPECT_TRUE(shown);
    EXPECT_EQ(message, "'4x' is not a valid integer value.");
    EXPECT_EQ(Form1->tries->Text(), "0");
    EXPECT_EQ(Form1->circle->Brush->Color(), clWhite);
    EXPECT_EQ(driver::FocusedControl(*Form1), Form1->guess);
}

// --- The verdict after a hit ---

TEST_F(GameWindow, VerdictNamesTheCountAtEveryBoundaryAndTurnsTheCircleGreen)
{
    const char* const kept = "Wrong, too small!";
    struct Row {
        int n;
        const char* comment; // nullptr: the comment before stays
    } rows[] = {
        { INT_MIN, nullptr },
        { -1, nullptr },
        { 0, nullptr },
        { 1, "Did you cheat huh?!?" },
        { 2, "Bet you can't do it again!" },
        { 3, "Beginners luck I guess..." },
        { 4, "Four tries, that's great!" },
        { 5, "You are pretty good at this!" },
        { 6, "Come on, you should do it in at least four guesses!" },
        { 7, "Average, I know you can do better!" },
        { 8, "Please try again, I know you will improve soon!" },
        { 9, "Hmmm... not so good... give it another try!" },
        { 10, "Uh oh... when ya gonna give it up?" },
        { 19, "Uh oh... when ya gonna give it up?" },
        { 20, "Hahaha, you really suck at this!" },
        { 49, "Hahaha, you really suck at this!" },
        { 50, "Bite me you pathetic loser!!!!!" },
        { 74, "Bite me you pathetic loser!!!!!" },
        { 75, "You still here? If so.. PLEASE go away!!!" },
        { 100, "You still here? If so.. PLEASE go away!!!" },
        { 101, "You're a total nutcase, go buy a calculator!" },
        { 999, "You're a total nutcase, go buy a calculator!" },
        { 1000, "Please hold on while formatting C:" },
        { INT_MAX, "Please hold on while formatting C:" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("n = " + std::to_string(row.n));
        Form1->comment->SetCaption(kept);
        Form1->circle->Brush->SetColor(clRed);
        ShowVerdict(row.n);
        EXPECT_EQ(Form1->comment->Caption(), row.comment ? row.comment : kept);
        EXPECT_EQ(Form1->circle->Brush->Color(), clGreen);
    }
}

// --- Rounds and their answers ---

TEST_F(Game, StartUpDrawsEightyThenRedrawsTheAnswerUntilADrawEqualsTheText)
{
    const LocalTime t0 = PinnedClock();
    ASSERT_EQ(FirstRaw(t0) % 101, 80);

    // Same second throughout: 80 is a change, its re-draw gives 21, the re-draw of that gives
    // 21 again and the chain ends after three clock readings.
    UseClock({ t0 });
    Start(ListedClock);
    EXPECT_EQ(Form1->facit->Text(), "21");
    EXPECT_EQ(g_readings, 3);
    EXPECT_EQ(Form1->tries->Text(), "0");
    EXPECT_EQ(Form1->guess->Text(), "");
    EndGame();

    // The clock moves on during the chain: each re-draw that differs from the text draws
    // again, so the answer comes from the last second read.
    const LocalTime t1 = Later(t0, 1), t2 = Later(t0, 2);
    ASSERT_NE(AnswerAt(t1), 80);
    ASSERT_NE(AnswerAt(t2), AnswerAt(t1));
    UseClock({ t0, t1, t2 });
    Start(ListedClock);
    EXPECT_EQ(Form1->facit->Text(), std::to_string(AnswerAt(t2)));
    EXPECT_EQ(g_readings, 4);
}

TEST_F(Game, StartUpWhoseFirstDrawIsAlreadyTheAnswerReadsTheClockTwice)
{
    // At the old 32-bit end the first draw below 101 equals the answer, so the re-draw
    // changes nothing and the chain stops at once.
    const LocalTime t = { 2038, 1, 18, 22, 14, 8 };
    ASSERT_EQ(FirstRaw(t) % 101, AnswerAt(t));
    UseClock({ t });
    Start(ListedClock);
    EXPECT_EQ(Form1->facit->Text(), std::to_string(AnswerAt(t)));
    EXPECT_EQ(g_readings, 2);
}

TEST_F(GameWindow, EveryChangeOfTheAnswerLeavesOneFromOneToHundred)
{
    struct Row {
        LocalTime time;
    } rows[] = {
        { { 2023, 11, 14, 17, 13, 20 } },
        { { 2023, 11, 14, 17, 13, 21 } },
        { { 2023, 7, 4, 12, 0, 0 } }, // daylight-saving time
        { { 1970, 1, 1, 0, 0, 0 } },
        { { 1969, 12, 31, 0, 0, 0 } },
        { { 2038, 1, 18, 22, 14, 7 } },
        { { 2038, 1, 18, 22, 14, 8 } },
        { { 2100, 3, 1, 0, 0, 0 } },
        { { 2106, 2, 7, 1, 28, 17 } },
    };
    std::set<std::string> pastOldEnd;
    for (const Row& row : rows) {
        const LocalTime& t = row.time;
        SCOPED_TRACE(std::to_string(t.year) + "-" + std::to_string(t.month) + "-"
            + std::to_string(t.day) + " " + std::to_string(t.hour) + ":" + std::to_string(t.minute)
            + ":" + std::to_string(t.second));
        UseClock({ t });
        for (const char* text : { "0", "101", "-5", "x", "" }) {
            SCOPED_TRACE(std::string("set to '") + text + "'");
            Form1->facit->SetText(text);
            const std::string answer = Form1->facit->Text();
            int value = std::atoi(answer.c_str());
            EXPECT_GE(value, 1);
            EXPECT_LE(value, 100);
            EXPECT_EQ(answer, std::to_string(AnswerAt(t)));
        }
        if (t.year == 1969 || t.year >= 2038)
            pastOldEnd.insert(Form1->facit->Text());
    }
    // Times outside the old 32-bit range once all hid 75.
    EXPECT_GT(pastOldEnd.size(), 1u);
}

TEST_F(GameWindow, PlayAgainInTheSameSecondKeepsTheAnswer)
{
    // With the pinned clock the draw is 80, which re-draws to the same 21.
    driver::Type("5");
    PressEnter();
    driver::Click(*Form1->PlayAgn);
    EXPECT_EQ(Form1->facit->Text(), "21");
    Retype(*Form1->guess, "21");
    PressEnter();
    EXPECT_EQ(Form1->circle->Brush->Color(), clGreen);
    EXPECT_EQ(Form1->comment->Caption(), "Did you cheat huh?!?");
}

TEST_F(GameWindow, PlayAgainWhoseDrawEqualsTheAnswerDoesNotRedraw)
{
    // In this second the draw below 101 is the answer itself.
    const LocalTime t = { 2023, 11, 14, 17, 13, 37 };
    ASSERT_EQ(FirstRaw(t) % 101, AnswerAt(t));
    UseClock({ t });
    Form1->facit->SetText("");
    ASSERT_EQ(Form1->facit->Text(), std::to_string(AnswerAt(t)));

    // A re-draw would read the clock again and find a second with another answer.
    const LocalTime other = Later(t, 1);
    ASSERT_NE(AnswerAt(other), AnswerAt(t));
    UseClock({ t, other });
    driver::Click(*Form1->PlayAgn);
    EXPECT_EQ(Form1->facit->Text(), std::to_string(AnswerAt(t)));
    EXPECT_EQ(g_readings, 1);
}

TEST_F(GameWindow, PlayAgainAfterAHitStartsAFreshRoundWithEnterOnOk)
{
    driver::Type("21");
    PressEnter();
    ASSERT_EQ(Form1->circle->Brush->Color(), clGreen);

    driver::Click(*Form1->PlayAgn);
    EXPECT_EQ(Now(), (Round { "", "0", "", clWhite }));
    EXPECT_EQ(CirclePixel(), 0xFFFFFFu);
    EXPECT_EQ(Form1->ActiveControl(), Form1->guess);
    EXPECT_TRUE(Form1->BitBtn1->AnswersEnter());
    EXPECT_EQ(BoxDuring(PressEnter), "'' is not a valid integer value.");
    EXPECT_EQ(Now(), (Round { "", "0", "", clWhite }));
}

TEST_F(GameWindow, AfterPlayAgainTheNextGuessIsTypedAtOnce)
{
    driver::Type("21");
    PressEnter();
    driver::Click(*Form1->PlayAgn);

    // The guess is the active control, so the keyboard goes there without another click.
    EXPECT_EQ(driver::FocusedControl(*Form1), Form1->guess);
    driver::Type("7");
    EXPECT_EQ(Form1->guess->Text(), "7");
}

// --- Playing with real keys and clicks ---

TEST_F(GameWindow, MissBelowMissAboveHitAndOkAgainAfterTheHit)
{
    struct Row {
        const char* guess;
        void (*press)();
        Round after;
        unsigned long pixel;
    } rows[] = {
        { "5", PressEnter, { "5", "1", "Wrong, too small!", clRed }, 0xFF0000 },
        { "90", ClickOk, { "90", "2", "Wrong, too big!", clRed }, 0xFF0000 },
        { "20", PressEnter, { "20", "3", "Wrong, too small!", clRed }, 0xFF0000 },
        { "22", ClickOk, { "22", "4", "Wrong, too big!", clRed }, 0xFF0000 },
        { "21", PressEnter, { "21", "5", "You are pretty good at this!", clGreen }, 0x008000 },
        // OK again after the hit counts another try and names the new count.
        { nullptr, ClickOk,
            { "21", "6", "Come on, you should do it in at least four guesses!", clGreen },
            0x008000 },
        { nullptr, PressEnter, { "21", "7", "Average, I know you can do better!", clGreen },
            0x008000 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string("guess ") + (row.guess ? row.guess : "(kept)") + ", try "
            + row.after.tries);
        if (row.guess)
            Retype(*Form1->guess, row.guess);
        row.press();
        EXPECT_EQ(Now(), row.after);
        EXPECT_EQ(CirclePixel(), row.pixel);
        EXPECT_EQ(Form1->facit->Text(), "21");
    }
}

TEST_F(GameWindow, LeadingBlanksAndHexadecimalGuessesCount)
{
    struct Row {
        const char* guess;
        const char* comment;
    } rows[] = {
        { "  21", "Did you cheat huh?!?" },
        { "$15", "Bet you can't do it again!" },
        { "-5", "Wrong, too small!" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.guess);
        Retype(*Form1->guess, row.guess);
        PressEnter();
        EXPECT_EQ(Form1->comment->Caption(), row.comment);
    }
}

TEST_F(GameWindow, AGuessThatIsNoNumberShowsTheBoxAndChangesNothing)
{
    driver::Type("5");
    PressEnter();
    const Round before = Now();
    ASSERT_EQ(before.tries, "1");

    struct Row {
        const char* guess;
        void (*press)();
    } rows[] = {
        { "", PressEnter },
        { "x", ClickOk },
        { "42 ", PressEnter },
        { "99999999999", ClickOk },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string("guess '") + row.guess + "'");
        Retype(*Form1->guess, row.guess);
        EXPECT_EQ(
            BoxDuring(row.press), "'" + std::string(row.guess) + "' is not a valid integer value.");
        Round expected = before;
        expected.guess = row.guess;
        EXPECT_EQ(Now(), expected);
        EXPECT_EQ(CirclePixel(), 0xFF0000u);
    }
}

TEST_F(GameWindow, ACountEditedToNoNumberIsNamedOnEveryPress)
{
    Retype(*Form1->guess, "21");
    Retype(*Form1->tries, "abc");
    const Round before = Now();

    // Enter from the count field presses OK as well.
    for (auto press : { PressEnter, ClickOk, PressEnter }) {
        EXPECT_EQ(BoxDuring(press), "'abc' is not a valid integer value.");
        EXPECT_EQ(Now(), before);
    }

    // The guess is read first: when it is no number either, the box names the guess.
    Retype(*Form1->guess, "y");
    EXPECT_EQ(BoxDuring(ClickOk), "'y' is not a valid integer value.");
    EXPECT_EQ(Form1->tries->Text(), "abc");
}

TEST_F(GameWindow, ACountEditedToMinusOneThenAHitCountsZeroAndKeepsTheComment)
{
    driver::Type("5");
    PressEnter();
    ASSERT_EQ(Form1->comment->Caption(), "Wrong, too small!");

    Retype(*Form1->tries, "-1");
    Retype(*Form1->guess, "21");
    ClickOk();
    EXPECT_EQ(Now(), (Round { "21", "0", "Wrong, too small!", clGreen }));
    EXPECT_EQ(CirclePixel(), 0x008000u);
}

TEST_F(GameWindow, TheCountStopsAtItsLargestValueWithABoxOfItsOwn)
{
    Retype(*Form1->tries, "2147483646");
    Retype(*Form1->guess, "21");
    ClickOk();
    ASSERT_EQ(Now(), (Round { "21", "2147483647", "Please hold on while formatting C:", clGreen }));

    // A hit and a miss alike: the box explains, and the round stays as it was.
    for (const char* guess : { "21", "5", "90" }) {
        SCOPED_TRACE(guess);
        Retype(*Form1->guess, guess);
        const Round before = Now();
        std::optional<std::string> message = BoxDuring(ClickOk);
        ASSERT_TRUE(message.has_value());
        EXPECT_NE(message->find("2147483647"), std::string::npos) << *message;
        EXPECT_NE(message->find("Play again"), std::string::npos) << *message;
        EXPECT_EQ(Now(), before);
    }

    // Play again is the way out.
    driver::Click(*Form1->PlayAgn);
    EXPECT_EQ(Form1->tries->Text(), "0");
    Retype(*Form1->guess, "21");
    ClickOk();
    EXPECT_EQ(Now(), (Round { "21", "1", "Did you cheat huh?!?", clGreen }));
}

TEST_F(GameWindow, ACountWrittenInHexadecimalIsReadAsANumber)
{
    // "$10" is sixteen: the hit is the seventeenth try.
    Retype(*Form1->tries, "$10");
    Retype(*Form1->guess, "21");
    PressEnter();
    EXPECT_EQ(Now(), (Round { "21", "17", "Uh oh... when ya gonna give it up?", clGreen }));
}

} // namespace
