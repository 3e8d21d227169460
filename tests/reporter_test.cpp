// What a screen reader is told of the game, on a platform with no screen: each event's news in
// the game's words, an edit as the player made it, and a message line that shows nothing while
// empty. A sink in place of the accessibility module records what the layer tells it.
#include "tests/support/headless_game.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using accessibility::Node;

struct Recorder final : accessibility::Sink {
    void Pump() override { }
    bool Key(const accessibility::KeyEvent&) override { return false; }
    void Shown(Node&) override { }
    void Gone(Node&) override { }
    void NameChanged(Node&) override { }
    void TextChanged(Node& node, const std::string& before, accessibility::Span replaced) override
    {
        edits.push_back({ &node, before, node.Text(), replaced.from, replaced.to });
    }
    void StatesChanged(Node& node, unsigned flipped) override
    {
        flips.push_back({ &node, flipped });
    }
    void CaretMoved(Node&, bool) override { }
    void BoundsChanged(Node&) override { }
    void FocusMoved() override { }
    void Announce(Node& window, const std::string& text) override
    {
        news.push_back({ &window, text });
    }
    void Rejoin() override { }
    void Stop() override { }

    struct Edit {
        Node* node;
        std::string before, after;
        int from, to;
    };
    std::vector<Edit> edits;
    std::vector<std::pair<Node*, unsigned>> flips;
    std::vector<std::pair<Node*, std::string>> news;
};

class Told : public HeadlessGame {
protected:
    void SetUp() override
    {
        HeadlessGame::SetUp();
        Application->Accessibility().Connect(&m_told);
    }
    void TearDown() override
    {
        Application->Accessibility().Connect(nullptr);
        HeadlessGame::TearDown();
    }

    static Node* NodeOf(TControl& control) { return Application->Accessibility().NodeFor(control); }

    // What the window's news said since the last call.
    std::vector<std::string> Heard()
    {
        std::vector<std::string> heard;
        for (const auto& [window, text] : std::exchange(m_told.news, {})) {
            EXPECT_EQ(window, Application->Accessibility().NodeFor(*Form1));
            heard.push_back(text);
        }
        return heard;
    }

    Recorder m_told;
};

using Lines = std::vector<std::string>;

// A sighted player sees the verdict, the count and the circle at once; so is each guess heard,
// the same miss twice as well, and each new round, however little it changes.
TEST_F(Told, EachGuessAndEachNewRoundIsOnePieceOfNews)
{
    struct Step {
        const char* what;
        void (*act)();
        Lines heard;
    };
    for (const Step& step : {
             Step { "a miss", [] { Guess("20"); },
                 { "Wrong, too small! Number of tries 1. Red circle." } },
             Step { "the same miss", [] { Guess("20"); },
                 { "Wrong, too small! Number of tries 2. Red circle." } },
             Step { "another miss", [] { Guess("50"); },
                 { "Wrong, too big! Number of tries 3. Red circle." } },
             // Typing is no news: the screen reader follows the field with the focus itself.
             Step { "typing", [] { fake::Type(*Form1->guess, "7"); }, {} },
             // Nothing written before the error box: no news either.
             Step { "a guess that is no number", [] { Guess("x"); }, {} },
             // The guess field, emptied, has the focus: the screen reader speaks of it itself.
             Step { "Play again", [] { fake::Letter('P', true); },
                 { "Number of tries 0. White circle." } },
             Step { "Play again, changing nothing", [] { fake::Letter('P', true); },
                 { "Number of tries 0. White circle." } },
         }) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(Heard(), step.heard);
    }
    EXPECT_EQ(fake::Screen().boxes.size(), 1u);
}

// A count edited to -1 makes the hit's count 0, for which the comment stays as it was: the hit
// is heard by the count and the circle, with the verdict that still shows.
TEST_F(Told, AHitThatLeavesTheCommentIsHeard)
{
    Guess("20");
    EXPECT_EQ(Heard(), Lines { "Wrong, too small! Number of tries 1. Red circle." });
    Form1->tries->SelectAll();
    fake::Type(*Form1->tries, "-1"); // the player's own edit: no news
    EXPECT_EQ(Heard(), Lines {});
    Guess("21");
    EXPECT_EQ(Form1->comment->Caption(), "Wrong, too small!");
    EXPECT_EQ(Heard(), Lines { "Wrong, too small! Number of tries 0. Green circle." });

    // The same from a fresh round, whose comment is empty.
    fake::Letter('P', true);
    Heard();
    Form1->tries->SelectAll();
    fake::Type(*Form1->tries, "-1");
    Guess(Form1->facit->Text());
    EXPECT_EQ(Form1->comment->Caption(), "");
    EXPECT_EQ(Heard(), Lines { "Number of tries 0. Green circle." });
}

// Typing over a selection replaces it: the edit says so, rather than the smallest difference
// between the texts.
TEST_F(Told, AnEditSaysWhatItReplaced)
{
    Node* guess = NodeOf(*Form1->guess);
    struct Step {
        const char* what;
        void (*act)();
        std::string before, after;
        int from, to;
    };
    for (const Step& step :
        {
            Step { "typing", [] { fake::Type(*Form1->guess, "56"); }, "", "56", 0, 0 },
            Step { "typing over all of it",
                [] {
                    Form1->guess->SelectAll();
                    fake::Type(*Form1->guess, "5");
                },
                "56", "5", 0, 2 },
            Step { "typing at the caret", [] { fake::Type(*Form1->guess, "7"); }, "5", "57", 1, 1 },
            Step { "typing over a part",
                [] {
                    Form1->guess->Select(0, 1);
                    fake::Type(*Form1->guess, "9");
                },
                "57", "97", 0, 1 },
            Step { "typing the same over a selection",
                [] {
                    Form1->guess->Select(0, 1);
                    fake::Type(*Form1->guess, "9");
                },
                "97", "97", 0, 1 },
        }) {
        SCOPED_TRACE(step.what);
        m_told.edits.clear();
        step.act();
        ASSERT_EQ(m_told.edits.size(), 1u);
        const Recorder::Edit& edit = m_told.edits[0];
        EXPECT_EQ(edit.node, guess);
        EXPECT_EQ(edit.before, step.before);
        EXPECT_EQ(edit.after, step.after);
        EXPECT_EQ(edit.from, step.from);
        EXPECT_EQ(edit.to, step.to);
    }
}

// The comment line shows nothing while empty, and says so when it fills and empties.
TEST_F(Told, AnEmptyMessageLineShowsNothing)
{
    Node* line = NodeOf(*Form1->comment);
    const unsigned shows = accessibility::Visible | accessibility::Showing;
    EXPECT_EQ(line->GetRole(), accessibility::Role::MessageLine);
    EXPECT_EQ(line->States() & shows, 0u);
    Guess("20");
    EXPECT_EQ(line->States() & shows, shows);
    Guess("30");
    fake::Letter('P', true);
    EXPECT_EQ(line->States() & shows, 0u);
    using Flip = std::pair<Node*, unsigned>;
    EXPECT_EQ(m_told.flips, (std::vector<Flip> { { line, shows }, { line, shows } }));
}

} // namespace
