// Other X clients against the real program: requests and events that name a window which is gone
// or never was, each of which makes the server answer the program with an error; and program
// names with control characters, which the legacy window names may not carry.
// GoogleTest comes before X11, whose None macro would clash with it.
#include <gtest/gtest.h>

#include "tests/support/desktop.h"
#include "tests/support/patience.h"

#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace {

using namespace desktop;
namespace fs = std::filesystem;

const char* const kCaption = "Quillark v1.01";

// The program under test: QUILLARK_PROGRAM names another build of it.
std::string Program()
{
    const char* other = std::getenv("QUILLARK_PROGRAM");
    return other && *other ? other : QUILLARK_EXE;
}

// A fresh server with the game on it, its window focused.
struct GameOnItsOwn {
    XServer server;
    std::optional<Process> game;
    Window window = None;

    explicit GameOnItsOwn(const std::string& program = Program())
    {
        if (!server.Ready())
            return;
        game.emplace(std::vector<std::string> { program },
            std::vector<std::string> { server.Environment() });
        std::optional<Window> found;
        WaitFor(
            [&] {
                found = FindWindow(D(), kCaption);
                return found && GeometryOf(D(), *found).width > 0;
            },
            Patience(10s));
        if (found && WaitForFocus(D(), *found, Patience(10s)))
            window = *found;
    }
    Display* D() const { return server.Connection(); }

    // The guess field's text as a player copies it (Ctrl+A, Ctrl+C), which also makes the game
    // the owner of both selections; nothing for an empty field, which copies nothing.
    std::optional<std::string> FieldText()
    {
        const Atom clipboard = Intern(D(), "CLIPBOARD");
        XSetSelectionOwner(D(), clipboard, None, CurrentTime);
        Key(D(), 'a', WithCtrl);
        Key(D(), 'c', WithCtrl);
        if (!WaitFor([&] { return XGetSelectionOwner(D(), clipboard) != None; }, Patience(5s)))
            return std::nullopt;
        return SelectionText(D(), "CLIPBOARD");
    }

    // Selects the field's text with the mouse, as a player does, which makes the game the owner of
    // the primary selection.
    bool SelectWithTheMouse()
    {
        Type(D(), "1234");
        const Geometry at = GeometryOf(D(), window);
        // The field spans 80..145 by 88..109 in the window. A hand takes its time: the toolkit
        // takes a release that comes with its motions for a click, and so does a game that
        // runs slowly (under valgrind) and reads the steps only once they have all arrived.
        auto send = [&](const std::function<void()>& step) {
            step();
            XSync(D(), False);
            std::this_thread::sleep_for(Patience(50ms));
        };
        send([&] { XTestFakeMotionEvent(D(), -1, at.x + 140, at.y + 98, CurrentTime); });
        send([&] { XTestFakeButtonEvent(D(), 1, True, CurrentTime); });
        send([&] { XTestFakeMotionEvent(D(), -1, at.x + 110, at.y + 98, CurrentTime); });
        send([&] { XTestFakeMotionEvent(D(), -1, at.x + 82, at.y + 98, CurrentTime); });
        send([&] { XTestFakeButtonEvent(D(), 1, False, CurrentTime); });
        return WaitFor([&] { return XGetSelectionOwner(D(), XA_PRIMARY) != None; }, Patience(5s));
    }

    // Running, and a key still reaches its field.
    ::testing::AssertionResult Answers()
    {
        if (game->WaitForExit(Patience(500ms)))
            return ::testing::AssertionFailure()
                << "the game ended with status " << *game->WaitForExit(0ms);
        Key(D(), XK_End);
        Type(D(), "7");
        std::optional<std::string> text = FieldText();
        if (!text || text->empty() || text->back() != '7')
            return ::testing::AssertionFailure()
                << "the field did not take a key: \"" << text.value_or("(none)") << "\"";
        return ::testing::AssertionSuccess();
    }
};

// A window id that no window has: one made and destroyed again.
Window GoneWindow(Display* d)
{
    Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    XDestroyWindow(d, w);
    XSync(d, False);
    return w;
}

// Another client asks for a selection the game owns, and quits before the game answers.
void AskAndLeave(GameOnItsOwn& g, const char* selection)
{
    Display* other = XOpenDisplay(g.server.Name().c_str());
    ASSERT_TRUE(other);
    Window requestor = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 1, 1, 0, 0, 0);
    XConvertSelection(other, Intern(other, selection), Intern(other, "UTF8_STRING"),
        Intern(other, "QUILLARK_TEST_SELECTION"), requestor, CurrentTime);
    XCloseDisplay(other); // its window goes with it
}

void SendTo(Display* d, Window window, XEvent& event, long mask = NoEventMask)
{
    event.xany.display = d;
    XSendEvent(d, window, False, mask, &event);
    XSync(d, False);
}

TEST(OtherClients, NoErrorTheyProvokeEndsTheGame)
{
    struct Row {
        const char* what;
        std::function<void(GameOnItsOwn&)> provoke;
    };
    const Row rows[] = {
        { "a client asks for the primary selection and quits before the answer",
            [](GameOnItsOwn& g) {
                ASSERT_TRUE(g.SelectWithTheMouse());
                AskAndLeave(g, "PRIMARY");
            } },
        { "a client asks for the clipboard and quits before the answer",
            [](GameOnItsOwn& g) {
                Type(g.D(), "12");
                ASSERT_TRUE(g.FieldText()); // Ctrl+C: the game owns the clipboard
                AskAndLeave(g, "CLIPBOARD");
            } },
        { "a synthetic selection request names a requestor that does not exist",
            [](GameOnItsOwn& g) {
                ASSERT_TRUE(g.SelectWithTheMouse());
                XEvent e {};
                e.xselectionrequest.type = SelectionRequest;
                e.xselectionrequest.owner = XGetSelectionOwner(g.D(), XA_PRIMARY);
                e.xselectionrequest.requestor = GoneWindow(g.D());
                e.xselectionrequest.selection = XA_PRIMARY;
                e.xselectionrequest.target = Intern(g.D(), "UTF8_STRING");
                e.xselectionrequest.property = Intern(g.D(), "QUILLARK_TEST_SELECTION");
                e.xselectionrequest.time = CurrentTime;
                SendTo(g.D(), e.xselectionrequest.owner, e);
            } },
        { "a drag names a source window that does not exist",
            [](GameOnItsOwn& g) {
                const Window source = GoneWindow(g.D());
                const Geometry at = GeometryOf(g.D(), g.window);
                XEvent e {};
                e.xclient.type = ClientMessage;
                e.xclient.window = g.window;
                e.xclient.format = 32;
                e.xclient.message_type = Intern(g.D(), "XdndEnter");
                e.xclient.data.l[0] = static_cast<long>(source);
                e.xclient.data.l[1] = 5L << 24;
                e.xclient.data.l[2] = static_cast<long>(Intern(g.D(), "text/plain"));
                SendTo(g.D(), g.window, e);
                e.xclient.message_type = Intern(g.D(), "XdndPosition");
                e.xclient.data.l[1] = 0;
                e.xclient.data.l[2] = ((at.x + 112L) << 16) | (at.y + 98L); // over the field
                e.xclient.data.l[3] = CurrentTime;
                e.xclient.data.l[4] = static_cast<long>(Intern(g.D(), "XdndActionCopy"));
                SendTo(g.D(), g.window, e);
                e.xclient.message_type = Intern(g.D(), "XdndLeave");
                e.xclient.data.l[2] = 0;
                SendTo(g.D(), g.window, e);
            } },
        { "a synthetic focus names a window that does not exist",
            [](GameOnItsOwn& g) {
                Key(g.D(), '1'); // the input method opens at the first key
                XEvent e {};
                e.xfocus.type = FocusIn;
                e.xfocus.window = GoneWindow(g.D());
                e.xfocus.mode = NotifyNormal;
                e.xfocus.detail = NotifyNonlinear;
                SendTo(g.D(), g.window, e, FocusChangeMask);
            } },
        { "a synthetic key names a window that does not exist",
            [](GameOnItsOwn& g) {
                XEvent e {};
                e.xkey.type = KeyPress;
                e.xkey.window = GoneWindow(g.D());
                e.xkey.root = DefaultRootWindow(g.D());
                e.xkey.keycode = XKeysymToKeycode(g.D(), '1');
                e.xkey.same_screen = True;
                SendTo(g.D(), g.window, e, KeyPressMask);
            } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        GameOnItsOwn g;
        ASSERT_NE(g.window, None) << "the game's window did not show";
        row.provoke(g);
        EXPECT_TRUE(g.Answers());
    }
}

// The game copied to a program file of the given name, which its title comes from.
struct NamedCopy {
    fs::path folder, path;
    explicit NamedCopy(const std::string& name)
    {
        std::string pattern = (fs::temp_directory_path() / "quillark-name-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            folder = pattern;
        path = folder / name;
        fs::copy_file(Program(), path);
        fs::permissions(path, fs::perms::owner_exec, fs::perm_options::add);
    }
    ~NamedCopy()
    {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

// The raw bytes of a property and its type's name.
std::optional<std::pair<std::string, std::string>> RawProperty(
    Display* d, Window window, const char* name)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, window, Intern(d, name), 0, 1 << 16, False, AnyPropertyType, &type,
            &format, &count, &after, &data)
            != Success
        || type == None)
        return std::nullopt;
    std::string bytes(reinterpret_cast<char*>(data), count);
    XFree(data);
    char* typeName = XGetAtomName(d, type);
    std::string typeText = typeName;
    XFree(typeName);
    return std::make_pair(bytes, typeText);
}

TEST(WindowNames, ControlCharactersOfTheProgramsNameNeverReachTheLegacyNames)
{
    struct Row {
        std::string file, title, legacy, legacyType;
    };
    const Row rows[] = {
        { "quill\x01"
          "ark",
            "quill\x01"
            "ark",
            "quill?ark", "STRING" },
        { "QUILL\x7f"
          "ARK",
            "Quill\x7f"
            "ark",
            "Quill?ark", "STRING" },
        { "quill\u0085ark", "quill\u0085ark", "quill?ark", "STRING" },
        { "\u0416\x1b\u0418", "\u0416\x1b\u0438", "\u0416?\u0438", "COMPOUND_TEXT" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.legacy);
        NamedCopy program(row.file);
        GameOnItsOwn g(program.path.string());
        ASSERT_NE(g.window, None) << "the game's window did not show";
        // The title names the taskbar entry and the error box.
        Type(g.D(), "x");
        Key(g.D(), XK_Return);
        std::optional<Window> box;
        ASSERT_TRUE(WaitFor(
            [&] { return (box = FindWindow(g.D(), row.title)).has_value(); }, Patience(10s)))
            << "no error box named by the title";
        const std::pair<Window, const char*> names[]
            = { { g.window, "WM_ICON_NAME" }, { *box, "WM_NAME" } };
        for (const auto& [window, name] : names) {
            SCOPED_TRACE(name);
            auto raw = RawProperty(g.D(), window, name);
            ASSERT_TRUE(raw);
            EXPECT_EQ(raw->second, row.legacyType);
            for (unsigned char byte : raw->first) { // COMPOUND_TEXT's escapes start with ESC
                const bool control = byte < 0x20 || (byte >= 0x7f && byte <= 0x9f);
                EXPECT_FALSE(control && (raw->second == "STRING" || byte != 0x1b))
                    << "control byte " << static_cast<int>(byte);
            }
            std::optional<Text> text = TextProperty(g.D(), window, name);
            ASSERT_TRUE(text);
            EXPECT_EQ(text->utf8, row.legacy);
        }
        std::optional<Text> modern = TextProperty(g.D(), g.window, "_NET_WM_ICON_NAME");
        ASSERT_TRUE(modern);
        EXPECT_EQ(modern->utf8, row.title);
    }
}

} // namespace
