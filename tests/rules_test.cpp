// The rules the layer keeps for every platform, on the platform with no screen: which keys a
// focused control keeps, what a paste puts into a field, the faces of buttons, shapes and the
// error box, and the glyphs' pictures. Text there is 6 pixels a character (a byte) wide and a
// line 13 pixels tall at the designed font.
#include "components/errorbox.h"
#include "components/exceptions.h"
#include "components/form.h"
#include "components/glyphs.h"
#include "components/paste.h"
#include "components/resources.h"
#include "tests/support/headless_game.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Rules = HeadlessGame;

KeyStroke Stroke(
    KeyStroke::Key key, char letter = 0, bool shift = false, bool ctrl = false, bool alt = false)
{
    KeyStroke stroke;
    stroke.key = key;
    stroke.letter = letter;
    stroke.shift = shift;
    stroke.ctrl = ctrl;
    stroke.alt = alt;
    return stroke;
}

TEST_F(Rules, AFieldKeepsWhatItTypesAndEditsAButtonOnlySpace)
{
    using K = KeyStroke;
    struct Row {
        const char* key;
        KeyStroke stroke;
        bool field, button;
    };
    for (const Row& r : {
             Row { "Tab", Stroke(K::Tab), false, false },
             Row { "Shift+Tab", Stroke(K::Tab, 0, true), false, false },
             Row { "Ctrl+Tab", Stroke(K::Tab, 0, false, true), false, false },
             Row { "Enter", Stroke(K::Enter), false, false },
             Row { "Escape", Stroke(K::Escape), false, false },
             Row { "Left", Stroke(K::Left), true, false },
             Row { "Up", Stroke(K::Up), true, false },
             Row { "Shift+Right", Stroke(K::Right, 0, true), true, false },
             Row { "Alt+Down", Stroke(K::Down, 0, false, false, true), true, false },
             Row { "Space", Stroke(K::Space), true, true },
             Row { "a letter", Stroke(K::Other, 'O'), true, false },
             Row { "a digit", Stroke(K::Other, '5'), true, false },
             Row { "Shift and a letter", Stroke(K::Other, 'O', true), true, false },
             Row { "Ctrl and a letter", Stroke(K::Other, 'V', false, true), true, false },
             Row { "Alt and a letter", Stroke(K::Other, 'O', false, false, true), false, false },
             Row { "Alt, Shift and a letter", Stroke(K::Other, 'P', true, false, true), false,
                 false },
             // AltGr, which is Ctrl and Alt on Windows, types.
             Row { "AltGr and a letter", Stroke(K::Other, 'Q', false, true, true), true, false },
             Row { "a key with no letter (F1, Home, BackSpace)", Stroke(K::Other), true, false },
         }) {
        SCOPED_TRACE(r.key);
        EXPECT_EQ(Form1->guess->Keeps(r.stroke), r.field);
        EXPECT_EQ(Form1->BitBtn1->Keeps(r.stroke), r.button);
        EXPECT_FALSE(Form1->Label1->Keeps(r.stroke)); // a label never has the keyboard
    }
}

TEST(PastedLine, IsTheFirstLineAsItStandsCutToTheRoomBetweenCharacters)
{
    const std::string euro = "\u20ac", r = "\ufffd";
    struct Row {
        std::string offered;
        std::size_t room;
        std::string line;
    };
    for (const Row& row : {
             Row { "42", 100, "42" },
             Row { " 4 2 ", 100, " 4 2 " }, // blanks stay, inside and around
             Row { "12\n34", 100, "12" }, Row { "12\r\n34", 100, "12" },
             Row { "12\r34", 100, "12" }, Row { "\n34", 100, "" }, Row { "", 100, "" },
             Row { "abcdef", 4, "abcd" }, Row { "abc", 0, "" },
             Row { euro + euro + euro, 2, euro + euro }, // characters, not bytes
             Row { "a\xff"
                   "b\n",
                 100, "a" + r + "b" }, // bytes that are no UTF-8
         }) {
        SCOPED_TRACE(testing::PrintToString(row.offered));
        EXPECT_EQ(PastedLine(row.offered, row.room), row.line);
    }
}

TEST_F(Rules, APasteFillsTheFieldUpToItsLimitAndReplacesTheSelection)
{
    EXPECT_EQ(fake::Screen().fieldLimit, 32767) << "the platform was told the field's limit";
    TEdit& guess = *Form1->guess;
    struct Row {
        const char* what;
        std::string text;
        int anchor, caret;
        std::string offered, after;
    };
    const std::string full(32760, '7'), euro = "\u20ac";
    for (const Row& r : {
             Row { "into an empty field", "", 0, 0, "12\n34", "12" },
             Row { "at the caret", "15", 1, 1, "0", "105" },
             Row { "over the selection", "15", 0, 2, "99", "99" },
             Row {
                 "with room for 7 characters", full, 32760, 32760, "1234567890", full + "1234567" },
             Row { "with room that the selection makes", full, 0, 5, "123456789012345",
                 "123456789012" + full.substr(5) },
             Row { "of characters of several bytes", std::string(32765, '7'), 32765, 32765,
                 euro + euro + euro, std::string(32765, '7') + euro + euro },
             Row {
                 "into a full field", std::string(32767, '7'), 0, 0, "1", std::string(32767, '7') },
         }) {
        SCOPED_TRACE(r.what);
        guess.SetText(r.text);
        guess.Select(r.anchor, r.caret);
        guess.Pasted(r.offered);
        EXPECT_EQ(guess.Text(), r.after);
    }
}

// A window of its own, with what the game's window lacks: a button of no kind, a rectangle.
class TFaces : public TForm {
public:
    TBitBtn* go = nullptr;
    TShape* box = nullptr;
    explicit TFaces(TObject* owner)
        : TForm(owner)
    {
    }
    std::string_view ClassName() const override { return "TFaces"; }

protected:
    void BindMembers(TFormBinder& binder) override
    {
        binder.Control("go", go);
        binder.Control("box", box);
    }
};

[[maybe_unused]] const bool g_faces = RegisterResource("TFACES", R"(
TFaces Faces {
    Width: 300  Height: 200
    TBitBtn go { Left: 10  Top: 10  Width: 60  Height: 20  Caption: "&&Go" }
    TShape box { Left: 10  Top: 50  Width: 40  Height: 20  Shape: stRectangle }
}
)");

TEST_F(Rules, AButtonsFaceCentresItsGlyphAndCaptionAndFramesWhatItShould)
{
    TFaces* faces = nullptr;
    Application->CreateForm(faces);
    struct Row {
        const char* what;
        TBitBtn* button;
        bool pushed, focused;
        bool defaultFrame;
        TRect bevel;
        const Glyph* glyph;
        TRect glyphPlace, text;
        bool underline;
        int underlineFrom, underlineTo;
        TRect focus;
    };
    // OK is 73 x 25 and the default button, "OK" 12 pixels wide; Play again 89 x 25.
    for (const Row& r : {
             Row { "the default button", Form1->BitBtn1, false, false, true, { 1, 1, 71, 23 },
                 &glyphs::Ok(), { 20, 4, 16, 16 }, { 40, 6, 12, 13 }, true, 40, 45,
                 { 38, 5, 16, 15 } },
             Row { "pushed, 1 pixel right and down", Form1->BitBtn1, true, true, true,
                 { 1, 1, 71, 23 }, &glyphs::Ok(), { 21, 5, 16, 16 }, { 41, 7, 12, 13 }, true, 41,
                 46, { 39, 6, 16, 15 } },
             Row { "another kind", Form1->PlayAgn, false, true, false, { 0, 0, 89, 25 },
                 &glyphs::Retry(), { 4, 4, 16, 16 }, { 24, 6, 60, 13 }, true, 24, 29,
                 { 22, 5, 64, 15 } },
             Row { "a close button's own caption", Form1->BitBtn3, false, false, false,
                 { 0, 0, 73, 25 }, &glyphs::Close(), { 11, 4, 16, 16 }, { 31, 6, 30, 13 }, true, 31,
                 36, { 29, 5, 34, 15 } },
             // No kind, no glyph; "&&" shows one '&' and underlines nothing.
             Row { "a button of no kind", faces->go, false, false, false, { 0, 0, 60, 20 }, nullptr,
                 {}, { 21, 4, 18, 13 }, false, 0, 0, { 19, 3, 22, 15 } },
         }) {
        SCOPED_TRACE(r.what);
        const backend::ButtonFace face = r.button->Face(r.pushed, r.focused);
        EXPECT_EQ(face.defaultFrame, r.defaultFrame);
        EXPECT_EQ(face.bevel, r.bevel);
        EXPECT_EQ(face.pushed, r.pushed);
        EXPECT_EQ(face.glyph, r.glyph);
        if (r.glyph) {
            EXPECT_EQ(face.glyphPlace, r.glyphPlace);
        }
        EXPECT_EQ(face.text, r.text);
        EXPECT_EQ(face.underline, r.underline);
        if (r.underline) {
            EXPECT_EQ(std::pair(face.underlineFrom, face.underlineTo),
                std::pair(r.underlineFrom, r.underlineTo));
        }
        EXPECT_EQ(face.focusFrame, r.focused);
        EXPECT_EQ(face.focus, r.focus);
        EXPECT_EQ(face.marked, r.button->Caption());
    }
    EXPECT_EQ(faces->go->Face(false, false).caption, "&Go");

    // The button Enter presses is framed: the focused one, else the default one.
    Form1->PlayAgn->SetFocus();
    EXPECT_TRUE(Form1->PlayAgn->Face(false, true).defaultFrame);
    EXPECT_FALSE(Form1->BitBtn1->Face(false, false).defaultFrame);
}

TEST_F(Rules, ACircleFillsTheLargestCentredSquareARectangleItsPlace)
{
    struct Row {
        int width, height;
        TRect outline;
    };
    for (const Row& r : {
             Row { 25, 25, { 0, 0, 25, 25 } },
             Row { 41, 25, { 8, 0, 25, 25 } },
             Row { 25, 40, { 0, 7, 25, 25 } },
             Row { 26, 25, { 0, 0, 25, 25 } }, // an odd pixel stays on the right
             Row { 0, 9, { 0, 4, 0, 0 } },
         }) {
        SCOPED_TRACE(testing::Message() << r.width << " x " << r.height);
        Form1->circle->SetBounds(208, 88, r.width, r.height);
        const backend::ShapeFace face = Form1->circle->Face();
        EXPECT_TRUE(face.circle);
        EXPECT_EQ(face.outline, r.outline);
        EXPECT_EQ(face.fill, clWhite);
    }
    Form1->circle->Brush->SetColor(clRed);
    EXPECT_EQ(Form1->circle->Face().fill, clRed);

    TFaces* faces = nullptr;
    Application->CreateForm(faces);
    const backend::ShapeFace rectangle = faces->box->Face();
    EXPECT_FALSE(rectangle.circle);
    EXPECT_EQ(rectangle.outline, (TRect { 0, 0, 40, 20 }));
}

// On a denser screen a button's glyph grows by the density's whole factor, its gap with it, and
// the two stay centred with the caption in the bevel; OK is 73 x 25 at the designed density.
TEST(Glyphs, AButtonsGlyphGrowsByTheDensitysWholeFactor)
{
    struct Row {
        int dpi, scale;
    };
    for (const Row& r : { Row { 48, 1 }, Row { 96, 1 }, Row { 120, 1 }, Row { 144, 1 },
             Row { 191, 1 }, Row { 192, 2 }, Row { 240, 2 }, Row { 288, 3 }, Row { 384, 4 } }) {
        SCOPED_TRACE(r.dpi);
        fake::Screen() = {};
        fake::Screen().dpi = r.dpi;
        Application->Initialize();
        SetLocalTimeSource(PinnedClock);
        Application->CreateForm(Form1);
        const backend::ButtonFace face = Form1->BitBtn1->Face(false, false);
        EXPECT_EQ(face.glyphScale, r.scale);
        EXPECT_EQ(std::pair(face.glyphPlace.width, face.glyphPlace.height),
            std::pair(16 * r.scale, 16 * r.scale));
        EXPECT_EQ(face.text.left - (face.glyphPlace.left + face.glyphPlace.width), 4 * r.scale);
        const TRect& b = face.bevel;
        EXPECT_LE(std::abs((face.glyphPlace.left - b.left)
                      - (b.left + b.width - face.text.left - face.text.width)),
            1);
        EXPECT_LE(std::abs((face.glyphPlace.top - b.top)
                      - (b.top + b.height - face.glyphPlace.top - face.glyphPlace.height)),
            1);
        if (r.dpi == 192) {
            // Text twice as tall, 26 pixels: the button 146 x 50, "OK" still 12 pixels wide.
            EXPECT_EQ(face.glyphPlace, (TRect { 47, 9, 32, 32 }));
            EXPECT_EQ(face.text, (TRect { 87, 12, 12, 26 }));
        }
        Application->ReleaseForms();
        Form1 = nullptr;
        SetLocalTimeSource(nullptr);
    }
}

TEST(Glyphs, EachIsDecodedFromItsPicture)
{
    struct Row {
        std::vector<const char*> xpm;
        int width, height;
        std::vector<std::int32_t> pixels;
    };
    for (const Row& r : {
             Row { { "2 1 2 1", "a c #FF0000", "b c None", "ab" }, 2, 1, { 0xFF0000, -1 } },
             // Two characters a pixel, other keys beside "c", "none" in any case.
             Row { { "3 1 2 2", "aa s edge c #00ff80", "bb c none m white", "aabbaa" }, 3, 1,
                 { 0x00FF80, -1, 0x00FF80 } },
             // A pixel of no colour listed is transparent.
             Row { { "2 2 1 1", "x c #000080", "x?", "?x" }, 2, 2, { 0x80, -1, -1, 0x80 } },
         }) {
        SCOPED_TRACE(r.xpm[1]);
        const Glyph glyph = DecodeXpm(r.xpm.data());
        EXPECT_EQ(glyph.xpm, r.xpm.data());
        EXPECT_EQ(std::pair(glyph.width, glyph.height), std::pair(r.width, r.height));
        EXPECT_EQ(glyph.Pixels(), r.pixels);
    }
    // The button glyphs: 16 x 16, the tick's corner green on a transparent ground.
    for (const Glyph* glyph : { &glyphs::Ok(), &glyphs::Retry(), &glyphs::Close() }) {
        EXPECT_EQ(std::pair(glyph->width, glyph->height), std::pair(16, 16));
        EXPECT_EQ(glyph->Pixels().size(), 256u);
        EXPECT_EQ(glyph->Pixels()[0], -1);
    }
    EXPECT_EQ(glyphs::Ok().Pixels()[2 * 16 + 13], 0x008000);
}

TEST(BoxLines, WrapAtBlanksWhereTheyCanNeverInsideACharacter)
{
    auto bytes = [](std::string_view text) { return static_cast<int>(text.size()); };
    using Lines = std::vector<std::string>;
    const std::string euro = "\u20ac";
    struct Row {
        std::string text;
        int width;
        Lines lines;
    };
    for (const Row& r : {
             Row { "short", 10, { "short" } },
             Row { "aaa bbb ccc", 6, { "aaa ", "bbb ", "ccc" } },
             Row { "aaa bbb ccc", 7, { "aaa ", "bbb ccc" } }, // the blank that overflows breaks
             Row { "aaa bbb ccc", 8, { "aaa bbb ", "ccc" } },
             Row { "abcdefgh", 3, { "abc", "def", "gh" } }, // no blank: cut where it is full
             Row { " abc", 2, { " a", "bc" } }, // a leading blank is no place to break
             Row { euro + euro + euro, 7, { euro + euro, euro } },
             Row { "", 5, { "" } },
         }) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(WrapLines(r.text, r.width, bytes), r.lines);
    }
}

TEST(Placement, AFrameStaysWhereItFitsAndMovesByTheLeastOntoTheWorkArea)
{
    const TRect screen { 0, 0, 1024, 768 }, belowAPanel { 0, 30, 1024, 738 };
    struct Row {
        const char* what;
        TRect frame, area, placed;
    };
    for (const Row& r : {
             Row { "it fits", { 248, 173, 441, 252 }, screen, { 248, 173, 441, 252 } },
             Row { "touching the edges", { 0, 0, 1024, 768 }, screen, { 0, 0, 1024, 768 } },
             Row { "too far right", { 248, 173, 843, 480 }, screen, { 181, 173, 843, 480 } },
             Row { "too low", { 248, 400, 441, 400 }, screen, { 248, 368, 441, 400 } },
             Row { "left of and above the screen", { -20, -5, 441, 252 }, screen,
                 { 0, 0, 441, 252 } },
             Row { "under a panel", { 248, 10, 441, 252 }, belowAPanel, { 248, 30, 441, 252 } },
             Row { "larger than the work area", { 248, 173, 1200, 900 }, belowAPanel,
                 { 0, 30, 1200, 900 } },
         }) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(KeptOnWorkArea(r.frame, r.area), r.placed);
    }
}

// The game's frame, 248,173 as designed, round a 433 x 225 client area at 96 dpi and twice that
// at 192, with the classic frame's 4-pixel borders and 19-pixel caption doubled.
TEST(Placement, TheGamesWindowIsPlacedWithItsFrameOnTheWorkArea)
{
    struct Row {
        int dpi;
        backend::FrameExtents frame;
        int left, top;
    };
    for (const Row& r : { Row { 96, { 4, 23, 4, 4 }, 248, 173 },
             Row { 192, { 8, 46, 8, 8 }, 1024 - 866 - 16, 173 } }) {
        SCOPED_TRACE(r.dpi);
        fake::Screen() = {};
        fake::Screen().dpi = r.dpi;
        fake::Screen().frame = r.frame;
        Application->Initialize();
        SetLocalTimeSource(PinnedClock);
        Application->CreateForm(Form1);
        Form1->Show();
        EXPECT_EQ(std::pair(fake::Screen().windowLeft, fake::Screen().windowTop),
            std::pair(r.left, r.top));
        Application->ReleaseForms();
        Form1 = nullptr;
        SetLocalTimeSource(nullptr);
    }
}

TEST_F(Rules, TheBoxIsLaidOutForTheWorkAreaAndTheScreensDensity)
{
    backend::Platform& platform = Application->Platform();
    const ErrorBox box { "Headless", "'x' is not a valid integer value.", {} };
    // 33 characters: 198 pixels on one line beside the 32-pixel icon.
    backend::BoxLayout layout = LayOutBox(box, platform);
    EXPECT_EQ(layout.caption, "Headless");
    EXPECT_EQ(layout.lines, std::vector<std::string> { box.message });
    EXPECT_EQ(layout.frame, (TRect { (1024 - 278) / 2, (768 - 102) / 2, 278, 102 }));
    EXPECT_EQ(layout.icon, (TRect { 16, 16, 32, 32 }));
    EXPECT_EQ(layout.text, (TRect { 60, 16, 198, 32 }));
    EXPECT_EQ(layout.ok, (TRect { (278 - 75) / 2, 102 - 36, 75, 23 }));
    EXPECT_EQ(layout.lineHeight, 13);
    EXPECT_EQ(layout.crossWidth, 3);
    EXPECT_EQ(layout.cross[0].fromX, 10);
    EXPECT_EQ(layout.cross[1].toX, 10);

    // A long message wraps to three quarters of the work area, less the icon's column, and as
    // many lines as the work area holds; the box stands in its middle.
    fake::Screen().workArea = { 100, 50, 800, 200 };
    std::string message;
    for (int i = 0; i < 200; ++i)
        message += "word" + std::to_string(i) + " ";
    layout = LayOutBox({ "Headless", message, {} }, platform);
    const int wrap = 800 * 3 / 4 - 80;
    ASSERT_EQ(layout.lines.size(), std::size_t((200 - 100) / 13));
    for (const std::string& line : layout.lines) {
        EXPECT_LE(fake::TextWidth(line), wrap) << line;
        EXPECT_EQ(line.back(), ' ') << "broken at a blank: " << line;
    }
    EXPECT_EQ(layout.frame.left, 100 + (800 - layout.frame.width) / 2);
    EXPECT_EQ(layout.frame.top, 50 + (200 - layout.frame.height) / 2);
    EXPECT_EQ(layout.text.height, static_cast<int>(layout.lines.size()) * 13);

    // Bytes that are no UTF-8 show as U+FFFD, in the caption as in the message.
    layout = LayOutBox({ "Bad\xff", "\xc3", {} }, platform);
    EXPECT_EQ(layout.caption, "Bad\ufffd");
    EXPECT_EQ(layout.message, "\ufffd");

    // At 144 dpi the 11-pixel font is 17 pixels, whose lines are 20 tall: everything grows by
    // 20/13.
    fake::Screen().workArea = { 0, 0, 1024, 768 };
    fake::Screen().dpi = 144;
    layout = LayOutBox(box, platform);
    EXPECT_EQ(layout.font.Height, 17);
    EXPECT_EQ(layout.lineHeight, 20);
    EXPECT_EQ(layout.icon, (TRect { 25, 25, 49, 49 }));
    EXPECT_EQ(std::pair(layout.ok.width, layout.ok.height), std::pair(115, 35));
    EXPECT_EQ(layout.crossWidth, 4);
}

} // namespace
