// The layer's two policies that follow a clock, on the platform with no screen, whose clock moves
// only when a test moves it: pastes from a clipboard that answers later (one at a time, a byte
// limit that each piece counts against with at least its least, 5 s of silence, 15 s in all, 2 s
// with a paste waiting behind), and when the screen-reader module is loaded and rejoins.
#include "components/paste.h"
#include "tests/support/headless_game.h"
#include "utf8/utf8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A clipboard's owner as the platform reports it: what the layer asked and abandoned.
struct Owner {
    backend::PasteFeed* feed = nullptr; // while asked
    bool asked = false, abandoned = false, gone = false;
};

class Request final : public backend::PasteRequest {
public:
    explicit Request(Owner& owner, bool canAsk = true)
        : m_owner(owner)
        , m_canAsk(canAsk)
    {
    }
    ~Request() override
    {
        m_owner.gone = true;
        m_owner.feed = nullptr;
    }
    bool Ask(backend::PasteFeed& feed) override
    {
        m_owner.asked = true;
        m_owner.feed = m_canAsk ? &feed : nullptr;
        return m_canAsk;
    }
    void Abandon() override { m_owner.abandoned = true; }

private:
    Owner& m_owner;
    bool m_canAsk;
};

class Pastes : public HeadlessGame {
protected:
    static void Paste(Owner& owner, bool canAsk = true)
    {
        Form1->guess->Paste(std::make_unique<Request>(owner, canAsk));
    }
    static std::string Guess() { return Form1->guess->Text(); }
};

TEST_F(Pastes, AnAnswerGoesInUpToItsFirstLineOnceComplete)
{
    Owner owner;
    Paste(owner);
    ASSERT_TRUE(owner.feed);
    EXPECT_EQ(owner.feed->Room(), PasteTransfers::kMaxBytes);
    owner.feed->Arrived("12", 2, true);
    EXPECT_EQ(Guess(), "") << "nothing before the transfer ends";
    owner.feed->Arrived("\n34", 3, false);
    EXPECT_EQ(Guess(), "12");
    EXPECT_TRUE(owner.gone);
    EXPECT_FALSE(owner.abandoned);
    EXPECT_EQ(fake::PendingTimers(), 0) << "no timer without a transfer";
}

TEST_F(Pastes, OneRunsAtATimeAndALaterRequestTakesTheWaitingOnesPlace)
{
    Owner first, second, third;
    Paste(first);
    Paste(second);
    EXPECT_FALSE(second.asked) << "waits while the first runs";
    Paste(third);
    EXPECT_TRUE(second.gone) << "replaced before it was asked";
    EXPECT_FALSE(second.asked);
    EXPECT_FALSE(third.asked);
    first.feed->Arrived("1", 1, false);
    EXPECT_TRUE(third.asked) << "asked once the first has ended";
    third.feed->Arrived("3", 1, false);
    EXPECT_EQ(Guess(), "13");
}

TEST_F(Pastes, APasteWaitsNoLongerThanTheQueueLimitBehindAnOwnerThatStallsOrTrickles)
{
    // The first owner sends a byte at the times given (and ends its text, if it does); the
    // player pastes again at the times given, each from an owner that answers "9" at once.
    struct Row {
        const char* what;
        std::vector<std::chrono::milliseconds> pieces;
        std::optional<std::chrono::milliseconds> completes;
        std::vector<std::chrono::milliseconds> pastes;
        std::chrono::milliseconds firstEnds;
        bool complete;
        std::string text;
    };
    std::vector<std::chrono::milliseconds> trickle;
    for (auto at = 300ms; at < 15000ms; at += 300ms)
        trickle.push_back(at);
    for (const Row& r : {
             Row { "an owner that stalls", {}, {}, { 1000ms }, 3000ms, false, "9" },
             Row { "an owner that trickles", trickle, {}, { 500ms }, 2500ms, false, "777777779" },
             Row { "a later paste keeps the first one's wait", {}, {}, { 500ms, 1500ms }, 2500ms,
                 false, "9" },
             Row { "an owner that finishes in time", { 100ms, 200ms, 300ms }, 400ms, { 200ms },
                 400ms, true, "7779" },
         }) {
        SCOPED_TRACE(r.what);
        Form1->guess->SetText("");
        Owner first;
        std::deque<Owner> next;
        Paste(first);
        std::optional<std::chrono::milliseconds> firstEnded;
        for (auto t = 0ms; t <= 20000ms; ++t) {
            if (t > 0ms)
                fake::AdvanceTime(1ms);
            if (first.feed && std::find(r.pieces.begin(), r.pieces.end(), t) != r.pieces.end())
                first.feed->Arrived("7", 1, true);
            if (first.feed && r.completes == t)
                first.feed->Arrived("", 0, false);
            if (std::find(r.pastes.begin(), r.pastes.end(), t) != r.pastes.end())
                Paste(next.emplace_back());
            if (!first.feed && !firstEnded)
                firstEnded = t;
            for (Owner& owner : next)
                if (owner.feed)
                    owner.feed->Arrived("9", 1, false);
        }
        EXPECT_EQ(firstEnded, r.firstEnds);
        EXPECT_EQ(first.abandoned, !r.complete);
        EXPECT_EQ(Guess(), r.text);
        for (std::size_t i = 0; i + 1 < next.size(); ++i)
            EXPECT_FALSE(next[i].asked) << "paste " << i + 2 << " was replaced before it was asked";
        EXPECT_EQ(fake::PendingTimers(), 0);
    }
}

TEST_F(Pastes, EveryPieceCountsAtLeastItsLeastAgainstTheLimit)
{
    // An owner that never ends, in pieces of these sizes: the layer asks for pieces until they
    // count up to the limit, each at least kLeastPiece, and what arrived goes in.
    for (const std::size_t size : { std::size_t { 1 }, std::size_t { 100 },
             PasteTransfers::kLeastPiece, std::size_t { 1000 } }) {
        SCOPED_TRACE(size);
        Form1->guess->SetText("");
        Owner owner;
        Paste(owner);
        std::size_t pieces = 0;
        while (owner.feed && pieces < PasteTransfers::kMaxBytes) {
            owner.feed->Arrived(std::string(size, '7'), size, true);
            ++pieces;
        }
        const std::size_t counts = std::max(size, PasteTransfers::kLeastPiece);
        EXPECT_EQ(pieces, (PasteTransfers::kMaxBytes + counts - 1) / counts);
        EXPECT_TRUE(owner.abandoned);
        const std::size_t kept = std::min(pieces * size, PasteTransfers::kMaxBytes);
        EXPECT_EQ(Guess().size(), std::min<std::size_t>(kept, design::kFieldLimit));
    }
}

TEST_F(Pastes, AnOwnerSilentForFiveSecondsOrSendingForFifteenIsGivenUp)
{
    struct Row {
        const char* what;
        std::vector<std::chrono::milliseconds> pieces; // when the owner sends a byte
        std::chrono::milliseconds end; // when the transfer ends, given up
    };
    for (const Row& r : {
             Row { "silent from the start", {}, 5000ms },
             Row { "silent after a piece", { 3000ms }, 8000ms },
             Row { "a piece every 4 s", { 4000ms, 8000ms, 12000ms, 16000ms }, 15000ms },
             Row { "a piece every second",
                 { 1000ms, 2000ms, 3000ms, 4000ms, 5000ms, 6000ms, 7000ms, 8000ms, 9000ms, 10000ms,
                     11000ms, 12000ms, 13000ms, 14000ms, 15000ms, 16000ms },
                 15000ms },
         }) {
        SCOPED_TRACE(r.what);
        Form1->guess->SetText("");
        Owner owner;
        Paste(owner);
        std::chrono::milliseconds now = 0ms;
        for (std::chrono::milliseconds at : r.pieces) {
            fake::AdvanceTime(at - now - 1ms);
            now = at - 1ms;
            if (!owner.feed)
                break;
            fake::AdvanceTime(1ms);
            now = at;
            if (owner.feed)
                owner.feed->Arrived("7", 1, true);
        }
        if (now < r.end) {
            fake::AdvanceTime(r.end - now - 1ms);
            EXPECT_TRUE(owner.feed) << "still running 1 ms before the end";
            fake::AdvanceTime(1ms);
        }
        EXPECT_FALSE(owner.feed) << "ended";
        EXPECT_TRUE(owner.abandoned);
        // What had arrived goes in.
        std::size_t sent = 0;
        for (auto at : r.pieces)
            sent += at < r.end ? 1 : 0;
        EXPECT_EQ(Guess(), std::string(sent, '7'));
        fake::AdvanceTime(20000ms);
    }
}

TEST_F(Pastes, NoMoreIsReadThanAFieldCouldTakeAndTheTextIsCutBetweenCharacters)
{
    Owner owner;
    Paste(owner);
    owner.feed->Arrived(std::string(101, '1'), 101, true);
    EXPECT_EQ(owner.feed->Room(), PasteTransfers::kMaxBytes - 101);
    // The rest of a limit's worth of three-byte characters, one more than fits: the last one is
    // split by the limit, and the owner is not asked for more.
    std::string euros;
    while (euros.size() < PasteTransfers::kMaxBytes)
        euros += "\u20ac";
    owner.feed->Arrived(euros, euros.size(), true);
    EXPECT_FALSE(owner.feed);
    EXPECT_TRUE(owner.abandoned);
    const std::string text = Guess();
    EXPECT_EQ(ValidUtf8(text), text) << "no character split";
    EXPECT_EQ(Utf8Length(text), 32767u) << "the field's limit";
    EXPECT_EQ(text.substr(0, 101), std::string(101, '1'));
}

TEST_F(Pastes, WhatArrivesForAFieldThatWentOrUnderABoxGoesNowhere)
{
    Owner gone, unasked, boxed;
    Paste(unasked, false); // its window went before it could ask
    EXPECT_TRUE(unasked.asked);
    EXPECT_EQ(fake::PendingTimers(), 0);

    fake::Screen().holdBoxes = true;
    Paste(boxed);
    HeadlessGame::Guess("x");
    ASSERT_EQ(fake::HeldBoxes(), 1);
    boxed.feed->Arrived("42", 2, false);
    Owner refused;
    Paste(refused);
    EXPECT_FALSE(refused.asked) << "no paste starts while a box is up";
    fake::DismissBox();
    EXPECT_EQ(Guess(), "x") << "nothing went in while the box was up";

    Paste(gone);
    backend::PasteFeed* feed = gone.feed;
    Application->ReleaseForms();
    Form1 = nullptr;
    feed->Arrived("42", 2, false); // no field to go into: nothing breaks
    EXPECT_TRUE(gone.gone);
    Application->CreateForm(Form1);
}

// --- The screen-reader module ----------------------------------------------------------------

struct Module final : accessibility::Sink {
    void Pump() override { ++pumps; }
    bool Key(const accessibility::KeyEvent&) override { return false; }
    void Shown(accessibility::Node&) override { }
    void Gone(accessibility::Node&) override { }
    void NameChanged(accessibility::Node&) override { }
    void TextChanged(accessibility::Node&, const std::string&, accessibility::Span) override { }
    void StatesChanged(accessibility::Node&, unsigned) override { }
    void CaretMoved(accessibility::Node&, bool) override { }
    void BoundsChanged(accessibility::Node&) override { }
    void FocusMoved() override { ++focusMoves; }
    void Announce(accessibility::Node&, const std::string&) override { }
    // Joins the bus it is asked to when one answers there.
    void Rejoin() override
    {
        ++rejoins;
        if (answers)
            fake::Screen().program->BusJoined();
    }
    void Stop() override { }
    int pumps = 0, focusMoves = 0, rejoins = 0;
    bool answers = true;
};

// The game as the entry routine runs it, with an environment of its own.
class ScreenReader : public testing::Test {
protected:
    void SetUp() override
    {
        unsetenv("NO_AT_BRIDGE");
        unsetenv("AT_SPI_BUS_ADDRESS");
        fake::Screen() = {};
        fake::Screen().module = &m_module;
        Application->Initialize();
        SetLocalTimeSource(PinnedClock);
        Application->CreateForm(Form1);
    }
    void TearDown() override
    {
        Application->ReleaseForms();
        Form1 = nullptr;
        SetLocalTimeSource(nullptr);
        Application->Accessibility().Connect(nullptr);
        unsetenv("NO_AT_BRIDGE");
        unsetenv("AT_SPI_BUS_ADDRESS");
    }
    // The loop runs and the window paints, once or more.
    static void RunAndPaint(int paints = 1)
    {
        Application->Run();
        for (int i = 0; i < paints; ++i)
            Form1->Painted();
        fake::AdvanceTime(0ms);
    }
    static void BusChanges(const std::string& address)
    {
        fake::Screen().busAddress = address;
        ASSERT_TRUE(fake::Screen().busWatcher) << "the bus is watched";
        fake::Screen().busWatcher();
        fake::AdvanceTime(0ms);
    }
    static int Starts() { return fake::Screen().moduleStarts; }

    Module m_module;
};

TEST_F(ScreenReader, NothingIsLoadedWithoutABusOrWithNoAtBridge)
{
    Application->Run();
    fake::Screen().busAddress = "unix:path=/run/bus";
    fake::AdvanceTime(1000ms);
    EXPECT_EQ(Starts(), 0) << "nothing before the first paint";

    setenv("NO_AT_BRIDGE", "1", 1);
    Application->ReleaseForms();
    Application->CreateForm(Form1);
    RunAndPaint();
    EXPECT_EQ(Starts(), 0);
    EXPECT_FALSE(fake::Screen().busWatcher);
    EXPECT_FALSE(fake::Screen().sessionWatcher);
}

TEST_F(ScreenReader, TheFirstPaintLooksOnceAndABusThatStartsLaterIsJoined)
{
    RunAndPaint(3);
    EXPECT_EQ(Starts(), 0) << "no bus runs";
    BusChanges("unix:path=/run/bus");
    EXPECT_EQ(Starts(), 1);
    EXPECT_EQ(Application->Accessibility().Connected(), &m_module);
    EXPECT_EQ(m_module.focusMoves, 1);
    EXPECT_EQ(m_module.pumps, 1);
    EXPECT_EQ(fake::Screen().program->ApplicationName(), "Headless");
}

TEST_F(ScreenReader, TheModuleRejoinsAnotherBusOrItsOwnOnceLost)
{
    fake::Screen().busAddress = "unix:path=/run/a";
    RunAndPaint();
    ASSERT_EQ(Starts(), 1);
    struct Step {
        const char* what;
        std::string address;
        bool lost;
        bool answers; // a bus answers at the address
        int rejoins;
    };
    const std::string b = "unix:path=/run/b";
    for (const Step& step : {
             Step { "the same bus reported again", "unix:path=/run/a", false, true, 0 },
             Step { "no bus any more", "", false, true, 0 },
             Step { "another bus", b, false, true, 1 },
             Step { "its own bus lost, the same address again", b, true, true, 2 },
             Step { "lost while none runs", "", true, true, 2 },
             Step { "then one at the same address", b, false, true, 3 },
             // A launcher that reuses its socket: the address still names the lost bus when the
             // loss is looked at, and is named again for the next bus.
             Step { "lost, its address still named, no bus there", b, true, false, 4 },
             Step { "the same address named again, no bus yet", b, false, false, 5 },
             Step { "named again, and the next bus answers", b, false, true, 6 },
             Step { "named again once it is on that bus", b, false, true, 6 },
         }) {
        SCOPED_TRACE(step.what);
        fake::Screen().busAddress = step.address;
        m_module.answers = step.answers;
        if (step.lost)
            fake::Screen().program->BusLost();
        else
            fake::Screen().busWatcher();
        fake::AdvanceTime(0ms);
        EXPECT_EQ(m_module.rejoins, step.rejoins);
    }
    // However often a change is reported before it is looked at, it is looked at once.
    fake::Screen().busAddress = "unix:path=/run/c";
    for (int i = 0; i < 3; ++i)
        fake::Screen().busWatcher();
    fake::AdvanceTime(0ms);
    EXPECT_EQ(m_module.rejoins, 7);
    EXPECT_EQ(Starts(), 1);

    // The program's end: the module leaves before the window goes, and nothing is watched.
    Form1->CloseRequested();
    EXPECT_EQ(fake::Screen().moduleStops, 1);
    EXPECT_FALSE(fake::Screen().busWatcher);
    EXPECT_EQ(Application->Accessibility().Connected(), nullptr);
}

TEST_F(ScreenReader, TheSessionTurnsTheModuleOnOnceItSaysAccessibilityIsOn)
{
    // What the session says after the first paint, step by step, as the platform reports it;
    // the root window names a bus only where a step says so.
    fake::Screen().session = { true, false, "unix:path=/run/early" };
    Application->Run();
    fake::AdvanceTime(0ms);
    EXPECT_FALSE(fake::Screen().sessionWatcher) << "not before the first paint";
    fake::Screen().session = {};
    RunAndPaint();
    ASSERT_TRUE(fake::Screen().sessionWatcher);
    struct Step {
        const char* what;
        backend::SessionAccessibility session;
        std::string root;
        bool lost;
        int asks, starts, rejoins;
        std::string address; // the module is told, if started
    };
    const std::string s = "unix:path=/run/session", r = "unix:path=/run/root";
    for (const Step& step : {
             Step { "off", {}, "", false, 0, 0, 0, "" },
             Step { "the switch on: the address is asked for", { true, false, "" }, "", false, 1, 0,
                 0, "" },
             Step {
                 "the address told: the module starts", { true, false, s }, "", false, 1, 1, 0, s },
             Step { "off: the module stays", { false, false, s }, "", false, 1, 1, 0, "" },
             Step { "a screen reader on: asked anew, the same bus", { false, true, s }, "", false,
                 2, 1, 0, s },
             Step { "its bus lost: asked anew", { false, true, s }, "", true, 3, 1, 1, s },
             Step { "the root window names a bus: it comes first", { false, true, s }, r, false, 3,
                 1, 2, r },
         }) {
        SCOPED_TRACE(step.what);
        fake::Screen().session = step.session;
        fake::Screen().busAddress = step.root;
        if (step.lost)
            fake::Screen().program->BusLost();
        else
            fake::Screen().sessionWatcher();
        fake::AdvanceTime(0ms);
        EXPECT_EQ(fake::Screen().sessionAsks, step.asks);
        EXPECT_EQ(Starts(), step.starts);
        EXPECT_EQ(m_module.rejoins, step.rejoins);
        if (!step.address.empty()) {
            EXPECT_EQ(fake::Screen().program->BusAddress(), step.address);
        }
    }
    Form1->CloseRequested();
    EXPECT_FALSE(fake::Screen().sessionWatcher) << "not listened to after the end";
}

TEST_F(ScreenReader, ABusTheEnvironmentNamesIsNotWatchedAndAModuleThatFailsIsNotTriedAgain)
{
    setenv("AT_SPI_BUS_ADDRESS", "unix:path=/run/named", 1);
    fake::Screen().module = nullptr; // it cannot start
    RunAndPaint();
    EXPECT_EQ(Starts(), 1);
    EXPECT_FALSE(fake::Screen().busWatcher);
    EXPECT_FALSE(fake::Screen().sessionWatcher);
    EXPECT_EQ(Application->Accessibility().Connected(), nullptr);
    fake::Screen().program->BusLost();
    fake::AdvanceTime(0ms);
    EXPECT_EQ(Starts(), 1);
}

} // namespace
