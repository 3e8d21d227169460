// The real program, run as a child process on the test's X display.
#include <gtest/gtest.h>

#include "tests/support/desktop.h"
#include "tests/support/patience.h"
#include "tests/support/screen_text.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const char* const kTitle = "Quillark v1.01";

// Polls until done says yes or ten seconds (more under valgrind) have passed.
bool WaitFor(const std::function<bool()>& done)
{
    auto deadline = Clock::now() + Patience(std::chrono::seconds(10));
    while (!done()) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// The program as a child process; killed if a test leaves it running.
class Program {
public:
    // Starts the program with extra words on its command line and, when displayName is set,
    // that DISPLAY. Its standard error goes to a pipe.
    Program(const std::vector<std::string>& words, const char* displayName = nullptr)
    {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0)
            throw std::runtime_error("pipe failed");
        m_pid = fork();
        if (m_pid == 0) {
            dup2(pipeEnds[1], STDERR_FILENO);
            close(pipeEnds[0]);
            close(pipeEnds[1]);
            if (displayName)
                setenv("DISPLAY", displayName, 1);
            std::vector<char*> argv { const_cast<char*>(QUILLARK_EXE) };
            for (const std::string& word : words)
                argv.push_back(const_cast<char*>(word.c_str()));
            argv.push_back(nullptr);
            execv(QUILLARK_EXE, argv.data());
            _exit(127);
        }
        close(pipeEnds[1]);
        m_stderr = pipeEnds[0];
        fcntl(m_stderr, F_SETFL, O_NONBLOCK);
    }
    ~Program()
    {
        if (m_pid > 0 && !m_status) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        close(m_stderr);
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // The exit status once the program has ended by itself, or nothing after the patience.
    std::optional<int> Exit()
    {
        WaitFor([&] {
            ReadStderr();
            int status;
            if (!m_status && waitpid(m_pid, &status, WNOHANG) == m_pid)
                m_status = status;
            return m_status.has_value();
        });
        ReadStderr();
        if (!m_status || !WIFEXITED(*m_status))
            return std::nullopt;
        return WEXITSTATUS(*m_status);
    }
    const std::string& Stderr() const { return m_stderrText; }

private:
    void ReadStderr()
    {
        char buffer[512];
        ssize_t n;
        while ((n = read(m_stderr, buffer, sizeof buffer)) > 0)
            m_stderrText.append(buffer, static_cast<size_t>(n));
    }

    pid_t m_pid = -1;
    int m_stderr = -1;
    std::string m_stderrText;
    std::optional<int> m_status;
};

class ProgramOnDisplay : public testing::Test {
protected:
    void SetUp() override
    {
        m_display = XOpenDisplay(nullptr);
        ASSERT_NE(m_display, nullptr) << "the test needs an X display in DISPLAY";
        ASSERT_EQ(FindWindow(), None) << "a window titled " << kTitle << " is already shown";
    }
    void TearDown() override
    {
        if (m_display)
            XCloseDisplay(m_display);
    }

    // The first mapped top-level window that matches, or None.
    Window FindTopLevel(const std::function<bool(Window)>& matches)
    {
        Window root = DefaultRootWindow(m_display), parent, *children = nullptr;
        unsigned count = 0;
        Window found = None;
        // Windows can vanish while they are looked at.
        XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        if (XQueryTree(m_display, root, &root, &parent, &children, &count)) {
            for (unsigned i = 0; i < count && found == None; ++i) {
                XWindowAttributes a;
                if (XGetWindowAttributes(m_display, children[i], &a) && a.map_state == IsViewable
                    && matches(children[i]))
                    found = children[i];
            }
            XFree(children);
        }
        XSync(m_display, False);
        XSetErrorHandler(previous);
        return found;
    }

    // The game's main window, by its title, or None.
    Window FindWindow()
    {
        return FindTopLevel([&](Window w) { return screen::WindowTitle(m_display, w) == kTitle; });
    }

    Window WaitForWindow()
    {
        Window window = None;
        WaitFor([&] { return (window = FindWindow()) != None; });
        return window;
    }

    struct Box {
        int x, y, width, height;
        friend bool operator==(const Box&, const Box&) = default;
    };
    // The client area on the screen.
    Box ClientArea(Window window)
    {
        XWindowAttributes a;
        XGetWindowAttributes(m_display, window, &a);
        int x, y;
        Window child;
        XTranslateCoordinates(
            m_display, window, DefaultRootWindow(m_display), 0, 0, &x, &y, &child);
        return { x, y, a.width, a.height };
    }

    void ClickOnScreen(int x, int y)
    {
        XTestFakeMotionEvent(m_display, -1, x, y, CurrentTime);
        XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
        XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
        XSync(m_display, False);
    }

    // The program's other top-level window, its error box, or None.
    Window FindBox(Window main)
    {
        return FindTopLevel([&](Window w) {
            XClassHint hint {};
            if (w == main || !XGetClassHint(m_display, w, &hint))
                return false;
            const bool ours = hint.res_class && std::string(hint.res_class) == "Quillark";
            XFree(hint.res_name);
            XFree(hint.res_class);
            return ours;
        });
    }

    bool HasFocus(Window window)
    {
        Window focus;
        int revert;
        XGetInputFocus(m_display, &focus, &revert);
        return focus == window;
    }

    Display* m_display = nullptr;
};

// Words an X program might take as options; this one reads none of them.
const std::vector<std::string> kExtraWords
    = { "-geometry", "100x50+10+10", "-display", ":4711", "-iconic", "--help", "guess" };

TEST_F(ProgramOnDisplay, ShowsItsWindowWhereDesignedIgnoringItsCommandLine)
{
    Program program(kExtraWords);
    Window window = WaitForWindow();
    ASSERT_NE(window, None) << "no window titled " << kTitle << "; stderr: " << program.Stderr();

    EXPECT_EQ(ClientArea(window), (Box { 248, 173, 433, 225 }));
    XWindowAttributes a;
    XGetWindowAttributes(m_display, window, &a);
    EXPECT_EQ(a.map_state, IsViewable) << "not iconic";

    // Without a window manager the program gives itself the keyboard.
    EXPECT_TRUE(WaitFor([&] { return HasFocus(window); }));
}

TEST_F(ProgramOnDisplay, TextThatIsNoNumberShowsTheBoxTitledWithTheProgramsName)
{
    screen::TextReader reader(m_display);
    ASSERT_EQ(reader.Problem(), "");
    Program program({});
    Window window = WaitForWindow();
    ASSERT_NE(window, None) << "stderr: " << program.Stderr();
    ASSERT_TRUE(WaitFor([&] { return HasFocus(window); }));

    struct Row {
        std::vector<KeySym> typed;
        const char* message;
    };
    const Row rows[] = {
        { {}, "'' is not a valid integer value." },
        { { XK_4, XK_x }, "'4x' is not a valid integer value." },
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.message);
        for (KeySym key : r.typed)
            desktop::Key(m_display, key);
        desktop::Key(m_display, XK_Return);
        Window box = None;
        ASSERT_TRUE(WaitFor([&] { return (box = FindBox(window)) != None; })) << "no error box";
        // As a window manager and the player see it: the title is the program file's name.
        EXPECT_EQ(screen::WindowTitle(m_display, box), "quillark");
        std::string shown;
        WaitFor([&] { return (shown = reader.ShownPart(box, r.message)) == r.message; });
        EXPECT_EQ(shown, r.message);

        desktop::Key(m_display, XK_Escape);
        EXPECT_TRUE(WaitFor([&] { return FindBox(window) == None; }));
        for (size_t i = 0; i < r.typed.size(); ++i)
            desktop::Key(m_display, XK_BackSpace);
    }
    desktop::Key(m_display, XK_c, desktop::WithAlt);
    EXPECT_EQ(program.Exit(), 0);
    EXPECT_EQ(program.Stderr(), "");
}

TEST_F(ProgramOnDisplay, TheCloseButtonEndsItWithStatusZero)
{
    Program program(kExtraWords);
    Window window = WaitForWindow();
    ASSERT_NE(window, None) << "stderr: " << program.Stderr();
    Box client = ClientArea(window);

    // The Close button: 73 by 25 at 304,168 of the client area.
    ClickOnScreen(client.x + 304 + 73 / 2, client.y + 168 + 25 / 2);
    EXPECT_EQ(program.Exit(), 0);
    EXPECT_EQ(program.Stderr(), "");
    EXPECT_EQ(FindWindow(), None);
}

TEST_F(ProgramOnDisplay, AskingTheWindowToCloseEndsItWithStatusZero)
{
    Program program({});
    Window window = WaitForWindow();
    ASSERT_NE(window, None) << "stderr: " << program.Stderr();

    desktop::RequestClose(m_display, window);
    EXPECT_EQ(program.Exit(), 0);
    EXPECT_EQ(program.Stderr(), "");
    EXPECT_EQ(FindWindow(), None);
}

TEST(Program, WithoutADisplayNamesItOnOneLineAndExitsWithStatusOne)
{
    for (const char* name : { ":4711", "127.0.0.1:4711.0" }) {
        SCOPED_TRACE(name);
        Program program(kExtraWords, name);
        EXPECT_EQ(program.Exit(), 1);
        const std::string& text = program.Stderr();
        EXPECT_NE(text.find(name), std::string::npos) << text;
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.find('\n'), text.size() - 1) << "one line: " << text;
    }
}

} // namespace
