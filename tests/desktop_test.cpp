// The real program on a desktop of its own: a private X server, a real window manager
// (openbox), the density a desktop sets, program files of any name, and the files it touches.
// GoogleTest comes before X11, whose None macro would clash with it.
#include <gtest/gtest.h>

#include "tests/support/desktop.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <thread>

namespace {

using namespace desktop;
namespace fs = std::filesystem;

const char* const kCaption = "Quillark v1.01";

bool Has(const std::vector<std::string>& list, const std::string& item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

// A folder of the test's own, removed with it.
class TemporaryFolder {
public:
    TemporaryFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "quillark-test-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            m_path = pattern;
    }
    ~TemporaryFolder()
    {
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    const fs::path& Path() const { return m_path; }

private:
    fs::path m_path;
};

// The game started on a server; its main window once it shows.
struct Game {
    Game(XServer& server, const std::string& program = QUILLARK_EXE,
        std::vector<std::string> prefix = {}, std::vector<std::string> environment = {})
        : display(server.Connection())
        , process(
              [&] {
                  prefix.push_back(program);
                  return prefix;
              }(),
              [&] {
                  environment.push_back(server.Environment());
                  return environment;
              }())
    {
        WaitFor([&] {
            window = FindWindow(display, kCaption);
            return window && GeometryOf(display, *window).width > 0;
        });
        // Keys go where the keyboard focus is. A window manager may hold back the focus from
        // a new window (focus-stealing prevention); a player would click it, a test asks.
        if (window && !WaitForFocus(display, *window, 2s)) {
            Activate(display, *window);
            WaitForFocus(display, *window);
        }
    }
    // Waits until the error box named title has opened; its window.
    std::optional<Window> Box(const std::string& title)
    {
        std::optional<Window> box;
        WaitFor([&] { return (box = FindWindow(display, title)).has_value(); });
        return box;
    }
    // The text of the guess field, read the way a player copies it: Ctrl+A, Ctrl+C.
    std::optional<std::string> GuessText()
    {
        Key(display, 'a', WithCtrl);
        Key(display, 'c', WithCtrl);
        // The game takes the clipboard once it has handled the keys.
        std::optional<std::string> text;
        WaitFor([&] { return (text = SelectionText(display, "CLIPBOARD")).has_value(); }, 5s);
        return text;
    }

    Display* display;
    Process process;
    std::optional<Window> window;
};

// --- Under a window manager ---

TEST(UnderAWindowManager, TheGameLivesUntilClosedWhateverHappensToItsWindow)
{
    // A window manager started while the game runs, minimising, restoring, another
    // workspace and a restart of the window manager: the round goes on.
    XServer server;
    ASSERT_TRUE(server.Ready());
    Game game(server);
    ASSERT_TRUE(game.window);
    Type(server.Connection(), "42");
    WindowManager openbox(server);
    ASSERT_TRUE(openbox.Ready());

    struct Step {
        const char* what;
        std::function<bool()> act;
    };
    Display* d = server.Connection();
    const Window w = *game.window;
    const Step steps[] = {
        { "managed", [] { return true; } },
        { "minimised",
            [&] {
                Minimise(d, w);
                return true;
            } },
        { "restored",
            [&] {
                Activate(d, w);
                return true;
            } },
        { "on another workspace",
            [&] {
                SwitchWorkspace(d, 1);
                return true;
            } },
        { "back",
            [&] {
                SwitchWorkspace(d, 0);
                return true;
            } },
        { "window manager restarted", [&] { return openbox.Restart(); } },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_TRUE(step.act());
        std::this_thread::sleep_for(300ms);
        ASSERT_TRUE(game.process.Running());
    }
    Activate(d, w);
    ASSERT_TRUE(WaitForFocus(d, w));
    EXPECT_EQ(game.GuessText(), "42");
    Key(d, 'c', WithAlt);
    EXPECT_EQ(game.process.WaitForExit(), 0);
}

TEST(UnderAWindowManager, TheFramesTopLeftCornerIsWhereTheWindowWasDesigned)
{
    XServer server;
    ASSERT_TRUE(server.Ready());
    WindowManager openbox(server);
    ASSERT_TRUE(openbox.Ready());
    Game game(server);
    ASSERT_TRUE(game.window);
    Display* d = server.Connection();
    ASSERT_NE(FrameOf(d, *game.window), *game.window)
        << "the window manager put no frame around it";
    Geometry frame, inside;
    WaitFor([&] {
        frame = GeometryOf(d, FrameOf(d, *game.window));
        return frame.x == 248 && frame.y == 173;
    });
    inside = GeometryOf(d, *game.window);
    EXPECT_EQ(frame.x, 248);
    EXPECT_EQ(frame.y, 173);
    EXPECT_EQ(inside.width, 433);
    EXPECT_EQ(inside.height, 225);
}

// The game copied to a program file of the given name; the title it takes from that name.
struct NamedCopy {
    TemporaryFolder folder;
    std::string path;
    explicit NamedCopy(const std::string& name)
        : path((folder.Path() / name).string())
    {
        fs::copy_file(QUILLARK_EXE, path);
        fs::permissions(path, fs::perms::owner_exec, fs::perm_options::add);
    }
};

TEST(UnderAWindowManager, TheTaskbarShowsTheTitleAndTheErrorBoxIsAModalDialog)
{
    struct Row {
        std::string file, title, legacyType;
    };
    const Row rows[] = {
        { "M\u00dcNCHEN.EXE", "M\u00fcnchen", "STRING" }, // Latin-1 suffices
        { "\u0416\u0418\u0412", "\u0416\u0438\u0432", "COMPOUND_TEXT" },
        { "quillark", "quillark", "STRING" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        XServer server;
        ASSERT_TRUE(server.Ready());
        WindowManager openbox(server);
        ASSERT_TRUE(openbox.Ready());
        NamedCopy program(row.file);
        Game game(server, program.path);
        ASSERT_TRUE(game.window);
        Display* d = server.Connection();

        std::optional<Text> iconName = TextProperty(d, *game.window, "WM_ICON_NAME");
        ASSERT_TRUE(iconName);
        EXPECT_EQ(iconName->utf8, row.title);
        EXPECT_EQ(iconName->type, row.legacyType);
        std::optional<Text> netIconName = TextProperty(d, *game.window, "_NET_WM_ICON_NAME");
        ASSERT_TRUE(netIconName);
        EXPECT_EQ(netIconName->utf8, row.title);
        EXPECT_EQ(netIconName->type, "UTF8_STRING");

        Type(d, "x");
        Key(d, XK_Return);
        std::optional<Window> box = game.Box(row.title);
        ASSERT_TRUE(box) << "no error box named " << row.title;
        std::optional<Text> boxName = TextProperty(d, *box, "WM_NAME");
        ASSERT_TRUE(boxName);
        EXPECT_EQ(boxName->utf8, row.title);
        EXPECT_EQ(boxName->type, row.legacyType);
        EXPECT_EQ(AtomListProperty(d, *box, "_NET_WM_WINDOW_TYPE"),
            std::vector<std::string> { "_NET_WM_WINDOW_TYPE_DIALOG" });
        // As the window manager keeps it once it manages the box.
        std::vector<std::string> state;
        WaitFor([&] {
            state = AtomListProperty(d, *box, "_NET_WM_STATE");
            return Has(state, "_NET_WM_STATE_MODAL") && Has(state, "_NET_WM_STATE_SKIP_TASKBAR");
        });
        EXPECT_TRUE(Has(state, "_NET_WM_STATE_MODAL"));
        EXPECT_TRUE(Has(state, "_NET_WM_STATE_SKIP_TASKBAR"));
        Window owner = 0;
        EXPECT_TRUE(XGetTransientForHint(d, *box, &owner));
        EXPECT_EQ(owner, *game.window);
        // Motif hints: may move and close, neither minimise nor maximise nor resize.
        std::vector<long> motif = CardinalsProperty(d, *box, "_MOTIF_WM_HINTS");
        ASSERT_GE(motif.size(), 3u);
        const long functions = 1, moveAndClose = 4 | 32;
        EXPECT_TRUE(motif[0] & functions);
        EXPECT_EQ(motif[1], moveAndClose);
        EXPECT_FALSE(Has(
            AtomListProperty(d, *box, "_NET_WM_ALLOWED_ACTIONS"), "_NET_WM_ACTION_MAXIMIZE_HORZ"));

        // The box's close box dismisses it as OK does; the game goes on.
        RequestClose(d, *box);
        EXPECT_TRUE(WaitFor([&] { return !FindWindow(d, row.title); }));
        EXPECT_TRUE(game.process.Running());
    }
}

TEST(ProgramName, AFileNameThatIsNoUtf8StillGivesValidNames)
{
    XServer server;
    ASSERT_TRUE(server.Ready());
    NamedCopy program("Gr\xfc\xdf"); // Latin-1 bytes, no UTF-8
    Game game(server, program.path);
    ASSERT_TRUE(game.window);
    std::optional<Text> iconName
        = TextProperty(server.Connection(), *game.window, "_NET_WM_ICON_NAME");
    ASSERT_TRUE(iconName);
    EXPECT_EQ(iconName->utf8, "Gr\ufffd\ufffd");
}

// --- The density the desktop sets ---

// The size of the game's window and of the error box an empty guess opens.
struct Sizes {
    Geometry window, box;
};

std::optional<Sizes> SizesAt(const char* xftDpi)
{
    XServer server(std::string("Xft.dpi:\t") + xftDpi + "\n");
    if (!server.Ready())
        return std::nullopt;
    Game game(server);
    if (!game.window)
        return std::nullopt;
    Key(server.Connection(), XK_Return);
    std::optional<Window> box = game.Box("quillark");
    if (!box)
        return std::nullopt;
    return Sizes { GeometryOf(server.Connection(), *game.window),
        GeometryOf(server.Connection(), *box) };
}

TEST(ErrorBox, GrowsWithTheDensityAsTheWindowDoes)
{
    std::optional<Sizes> designed = SizesAt("96"), dense = SizesAt("192");
    ASSERT_TRUE(designed && dense);
    EXPECT_EQ(designed->window.width, 433);
    const double ratio = double(dense->window.width) / designed->window.width;
    EXPECT_GT(ratio, 1.5) << "the window did not grow at 192 dpi";
    // Icon, margins, button and line height grow alike, so the box's height does; its width
    // follows the width of the text, which grows about as much (the larger font is another
    // face, so not exactly).
    EXPECT_NEAR(dense->box.height, designed->box.height * ratio, 3);
    EXPECT_NEAR(dense->box.width, designed->box.width * ratio, designed->box.width * ratio * 0.1);
}

// On a 1024 x 768 screen: the frame where designed while it fits, on the screen otherwise; the
// buttons' glyphs grown by the density's whole factor, pixel for pixel.
TEST(Density, TheFrameStaysOnTheScreenAndTheGlyphsGrowByWholeFactors)
{
    // OK's glyph at the designed density: its box, and its pixels of each green.
    const int glyphWidth = 12, glyphHeight = 11;
    const std::map<unsigned long, int> greens { { 0x008000, 33 }, { 0x004000, 9 } };
    struct Row {
        const char* dpi;
        bool managed;
        int scale;
    };
    for (const Row& r : { Row { "96", false, 1 }, Row { "96", true, 1 }, Row { "192", false, 2 },
             Row { "192", true, 2 } }) {
        SCOPED_TRACE(std::string(r.dpi) + (r.managed ? " dpi under openbox" : " dpi"));
        XServer server(std::string("Xft.dpi:\t") + r.dpi + "\n", 96, "1024x768x24");
        ASSERT_TRUE(server.Ready());
        std::optional<WindowManager> openbox;
        if (r.managed) {
            openbox.emplace(server);
            ASSERT_TRUE(openbox->Ready());
        }
        Game game(server);
        ASSERT_TRUE(game.window);
        Display* d = server.Connection();
        const Geometry frame = GeometryOf(d, FrameOf(d, *game.window));
        if (r.scale == 1) {
            EXPECT_EQ(std::pair(frame.x, frame.y), std::pair(248, 173));
        } else {
            // Moved left by as little as the toolkit's room for a frame allows: a 1-pixel
            // border each side, which openbox's is, and which is left free without one.
            EXPECT_LE(frame.x + frame.width, 1024);
            EXPECT_GE(frame.x + frame.width, 1022);
            EXPECT_EQ(frame.y, 173);
        }

        // OK's place, as designed times the window's growth, and a margin.
        const Geometry client = GeometryOf(d, *game.window);
        const double ratio = client.width / 433.0;
        const int left = static_cast<int>(64 * ratio) - 4, top = static_cast<int>(168 * ratio) - 4;
        const int width = static_cast<int>(73 * ratio) + 8,
                  height = static_cast<int>(25 * ratio) + 8;
        XImage* image = XGetImage(d, *game.window, left, top, static_cast<unsigned>(width),
            static_cast<unsigned>(height), AllPlanes, ZPixmap);
        ASSERT_TRUE(image);
        std::map<unsigned long, int> seen;
        int minX = width, maxX = -1, minY = height, maxY = -1;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (const unsigned long pixel = XGetPixel(image, x, y) & 0xFFFFFF;
                    greens.count(pixel)) {
                    ++seen[pixel];
                    minX = std::min(minX, x), maxX = std::max(maxX, x);
                    minY = std::min(minY, y), maxY = std::max(maxY, y);
                }
        XDestroyImage(image);
        EXPECT_EQ(std::pair(maxX - minX + 1, maxY - minY + 1),
            std::pair(glyphWidth * r.scale, glyphHeight * r.scale));
        for (const auto& [colour, count] : greens)
            EXPECT_EQ(seen[colour], count * r.scale * r.scale) << std::hex << colour;
    }
}

// --- Files ---

// The file system calls of a traced run that change anything: creating, writing, renaming,
// removing, linking, or changing modes and owners.
std::vector<std::string> ChangesIn(const std::string& trace)
{
    static const std::regex change(
        R"(\b(creat|mkdir|mkdirat|rename|renameat2?|unlink|unlinkat|rmdir|link|linkat|symlink|symlinkat|chmod|fchmod|fchmodat|chown|fchown|lchown|fchownat|truncate|ftruncate|utimensat)\()");
    static const std::regex writingOpen(R"(\bopen(at)?\(.*(O_WRONLY|O_RDWR|O_CREAT|O_TRUNC))");
    std::vector<std::string> changes;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);)
        if ((std::regex_search(line, change) || std::regex_search(line, writingOpen))
            && line.find("/dev/null") == std::string::npos)
            changes.push_back(line);
    return changes;
}

TEST(Files, AGamePlayedWithFieldsAndTheErrorBoxWritesNothing)
{
    XServer server;
    ASSERT_TRUE(server.Ready());
    TemporaryFolder home, traceFolder;
    const fs::path trace = traceFolder.Path() / "trace";
    const std::string calls = "trace=%file";
    Game game(server, QUILLARK_EXE, { "strace", "-f", "-qq", "-e", calls, "-o", trace.string() },
        // LeakSanitizer cannot work under a tracer; the sanitizer build keeps its other checks.
        { "HOME=" + home.Path().string(), "ASAN_OPTIONS=detect_leaks=0" });
    ASSERT_TRUE(game.window);
    Display* d = server.Connection();
    // Into the guess with the mouse, a paste, a copy, a wrong guess and its box, then close.
    Geometry w = GeometryOf(d, *game.window);
    XWarpPointer(d, None, DefaultRootWindow(d), 0, 0, 0, 0, w.x + 110, w.y + 98);
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XSync(d, False);
    Type(d, "abc");
    game.GuessText();
    Key(d, 'v', WithCtrl);
    Key(d, XK_Return);
    ASSERT_TRUE(game.Box("quillark"));
    Key(d, XK_Return);
    ASSERT_TRUE(WaitFor([&] { return !FindWindow(d, "quillark"); }));
    Key(d, 'c', WithAlt);
    ASSERT_EQ(game.process.WaitForExit(), 0);

    std::ifstream file(trace);
    std::stringstream text;
    text << file.rdbuf();
    ASSERT_NE(text.str().find("execve"), std::string::npos) << "strace recorded nothing";
    std::vector<std::string> changes = ChangesIn(text.str());
    for (const std::string& change : changes)
        ADD_FAILURE() << "the program changed a file: " << change;
    EXPECT_TRUE(fs::is_empty(home.Path())) << "the program wrote into its home folder";
}

} // namespace
