// A long random run of real keys and clicks on the game window. The window must survive it,
// keep its fields consistent after every event, and still play a round at the end.
//
// Replay a failure with QUILLARK_MONKEY_SEED=<the printed seed>; QUILLARK_MONKEY_EVENTS sets how
// many events are sent (fewer under valgrind).
#include "components/application.h"
#include "components/convert.h"
#include "components/errorbox.h"
#include "components/exceptions.h"
#include "quillark/quillark.h"
#include "rng/rng.h"
#include "tests/support/game_session.h"
#include "tests/support/patience.h"
#include "tests/support/shared_data.h"
#include "tests/support/widgets.h"
#include "tests/support/window_driver.h"

#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <limits>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

unsigned long NumberFromEnvironment(const char* name, unsigned long otherwise)
{
    const char* text = std::getenv(name);
    return text && *text ? std::strtoul(text, nullptr, 10) : otherwise;
}

unsigned MonkeySeed()
{
    auto now = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<unsigned>(NumberFromEnvironment("QUILLARK_MONKEY_SEED",
        static_cast<unsigned long>(
            std::chrono::duration_cast<std::chrono::microseconds>(now).count() & 0xFFFFFFFF)));
}

// The game seeds from the clock. A clock that moves with the events, from a start the seed
// picks, keeps a replay exact while the answer still changes during the run.
unsigned g_clockStart = 0;
unsigned g_eventIndex = 0;
LocalTime MonkeyClock()
{
    unsigned seconds = g_clockStart + g_eventIndex / 40;
    return { 2024, 3, 9, 8 + static_cast<int>(seconds / 3600) % 16,
        static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60) };
}

std::optional<int> NumberIn(const std::string& text)
{
    try {
        return StrToInt(text);
    } catch (const EConvertError&) {
        return std::nullopt;
    }
}

void QueueKey(KeySym keysym)
{
    XTestFakeKeyEvent(fl_display, XKeysymToKeycode(fl_display, keysym), True, CurrentTime);
    XTestFakeKeyEvent(fl_display, XKeysymToKeycode(fl_display, keysym), False, CurrentTime);
    XFlush(fl_display);
}

void QueueClickOnScreen(int x, int y)
{
    XTestFakeMotionEvent(fl_display, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(fl_display, 1, True, CurrentTime);
    XTestFakeButtonEvent(fl_display, 1, False, CurrentTime);
    XFlush(fl_display);
}

bool Viewable(Window window)
{
    XWindowAttributes attributes;
    return XGetWindowAttributes(fl_display, window, &attributes)
        && attributes.map_state == IsViewable;
}

// Dismisses every error box from a timer that runs inside the box's own event loop, each time
// in one of the four ways a player can, and notes what the box said.
class BoxDismisser {
public:
    explicit BoxDismisser(unsigned seed)
        : m_random(seed)
    {
        Fl::add_timeout(0.005, Tick, this);
    }
    ~BoxDismisser() { Fl::remove_timeout(Tick, this); }

    // Called between events: no box may be open then.
    void EventDone() { m_pending = false; }

    int boxes = 0;
    int byWay[4] = {}; // Enter, Space, Esc, a click on OK
    int repeated = 0; // dismissals the box did not obey within a second
    std::vector<std::string> messages; // of the boxes during the current event

private:
    static void Tick(void* data)
    {
        static_cast<BoxDismisser*>(data)->Check();
        Fl::repeat_timeout(0.005, Tick, data);
    }

    void Check()
    {
        Fl_Window* box = Fl::modal();
        if (!box) {
            m_pending = false;
            return;
        }
        auto now = std::chrono::steady_clock::now();
        if (m_pending) {
            if (now - m_since > std::chrono::seconds(1)) {
                ++repeated;
                QueueKey(XK_Escape);
                m_since = now;
            }
            return;
        }
        // A click needs the box on the screen, or it would land on the window below.
        if (!fl_xid(box) || !Viewable(fl_xid(box)))
            return;
        ++boxes;
        messages.push_back(
            Application->ShownErrorBox() ? Application->ShownErrorBox()->message : "(no contents)");
        int way = static_cast<int>(m_random() % 4);
        ++byWay[way];
        switch (way) {
        case 0:
            QueueKey(XK_Return);
            break;
        case 1:
            QueueKey(XK_space);
            break;
        case 2:
            QueueKey(XK_Escape);
            break;
        case 3:
            ClickOk(box);
            break;
        }
        m_pending = true;
        m_since = now;
    }

    static void ClickOk(Fl_Window* box)
    {
        for (int i = 0; i < box->children(); ++i)
            if (auto* ok = dynamic_cast<Fl_Button*>(box->child(i))) {
                int x, y;
                Window child;
                XTranslateCoordinates(fl_display, fl_xid(box), DefaultRootWindow(fl_display),
                    ok->x() + ok->w() / 2, ok->y() + ok->h() / 2, &x, &y, &child);
                QueueClickOnScreen(x, y);
                return;
            }
        QueueKey(XK_Escape);
    }

    std::mt19937 m_random;
    bool m_pending = false;
    std::chrono::steady_clock::time_point m_since;
};

// What the window shows, read between events.
struct Snapshot {
    std::string guess, tries, facit, comment;
    TColor circle;
    bool operator==(const Snapshot&) const = default;
};

Snapshot Take()
{
    return { Form1->guess->Text(), Form1->tries->Text(), Form1->facit->Text(),
        Form1->comment->Caption(), Form1->circle->Brush->Color() };
}

std::string ColorName(TColor c)
{
    return c == clWhite ? "white" : c == clRed ? "red" : c == clGreen ? "green" : "other";
}

std::string Describe(const Snapshot& s)
{
    return "guess '" + s.guess + "' tries '" + s.tries + "' facit '" + s.facit + "' comment '"
        + s.comment + "' circle " + ColorName(s.circle);
}

bool IsButtonWidget(Fl_Widget* widget)
{
    return widget == WidgetOf(*Form1->BitBtn1) || widget == WidgetOf(*Form1->PlayAgn)
        || widget == WidgetOf(*Form1->BitBtn3);
}

class Monkey : public testing::Test {
protected:
    void SetUp() override
    {
        seed = MonkeySeed();
        events = static_cast<int>(NumberFromEnvironment("QUILLARK_MONKEY_EVENTS", 6000));
        // First, so that a failure can be replayed.
        std::printf("QUILLARK_MONKEY_SEED=%u QUILLARK_MONKEY_EVENTS=%d\n", seed, events);
        std::fflush(stdout);
        g_clockStart = seed % 28800;
        g_eventIndex = 0;
        StartGame(MonkeyClock);
    }
    void TearDown() override { EndGame(); }

    // Sends one random event, never one that presses Close. Returns what it sent.
    std::string SendRandomEvent(std::mt19937& random)
    {
        auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        Fl_Widget* focus = Fl::focus();
        bool onButton = IsButtonWidget(focus);
        bool closeFocused = focus == WidgetOf(*Form1->BitBtn3);
        bool closeActive = Form1->ActiveControl() == Form1->BitBtn3;
        typedIntoTries = false;

        for (;;) {
            int kind = pick(100);
            if (kind < 3) {
                // A player who knows the answer, so that hits happen too.
                driver::Click(*Form1->guess);
                driver::Key(XK_End);
                for (size_t n = Form1->guess->Text().size(); n > 0; --n)
                    driver::Key(XK_BackSpace);
                driver::Type(Form1->facit->Text());
                return "type the answer " + Form1->facit->Text();
            }
            if (kind < 30) {
                char digit = static_cast<char>('0' + pick(10));
                typedIntoTries = focus == WidgetOf(*Form1->tries);
                driver::Key(static_cast<unsigned long>(digit));
                return std::string("key ") + digit;
            }
            if (kind < 40) {
                char letter = static_cast<char>('a' + pick(26));
                bool shift = pick(2);
                // A letter alone presses the button it underlines while a button has focus.
                if (letter == 'c' && onButton)
                    continue;
                typedIntoTries = focus == WidgetOf(*Form1->tries);
                driver::Key(static_cast<unsigned long>(letter),
                    shift ? driver::WithShift : driver::NoModifier);
                return std::string("key ") + (shift ? "Shift+" : "") + letter;
            }
            if (kind < 50) {
                if (closeFocused || closeActive)
                    continue;
                driver::Key(XK_Return);
                return "Enter";
            }
            if (kind < 55) {
                if (closeFocused)
                    continue;
                typedIntoTries = focus == WidgetOf(*Form1->tries);
                driver::Key(XK_space);
                return "Space";
            }
            if (kind < 62) {
                typedIntoTries = focus == WidgetOf(*Form1->tries);
                driver::Key(XK_BackSpace);
                return "BackSpace";
            }
            if (kind < 68) {
                bool back = pick(2);
                driver::Key(XK_Tab, back ? driver::WithShift : driver::NoModifier);
                return back ? "Shift+Tab" : "Tab";
            }
            if (kind < 74) {
                static const std::pair<KeySym, const char*> arrows[] = { { XK_Left, "Left" },
                    { XK_Right, "Right" }, { XK_Up, "Up" }, { XK_Down, "Down" } };
                const auto& [key, name] = arrows[pick(4)];
                driver::Key(key);
                return name;
            }
            if (kind < 78) {
                bool ok = pick(2);
                driver::Key(ok ? 'o' : 'p', driver::WithAlt);
                return ok ? "Alt+O" : "Alt+P";
            }
            if (kind < 80) {
                driver::Key(XK_Escape);
                return "Esc";
            }
            // Clicks: the controls a player can reach, or anywhere but on Close.
            struct Target {
                TControl* control;
                const char* name;
            };
            const Target targets[] = { { Form1->guess, "guess" }, { Form1->guess, "guess" },
                { Form1->tries, "tries" }, { Form1->BitBtn1, "OK" }, { Form1->BitBtn1, "OK" },
                { Form1->PlayAgn, "Play again" }, { Form1->circle, "circle" },
                { Form1->Label1, "Label1" }, { Form1->Label2, "Label2" },
                { Form1->Label3, "Label3" }, { Form1->Label4, "Label4" },
                { Form1->comment, "comment" }, { nullptr, "" } };
            const Target& target = targets[pick(std::size(targets))];
            if (target.control) {
                driver::Click(*target.control);
                return std::string("click ") + target.name;
            }
            int x = pick(WindowOf(*Form1)->w()), y = pick(WindowOf(*Form1)->h());
            const TControl& close = *Form1->BitBtn3;
            if (x >= close.Left() - 4 && x < close.Left() + close.Width() + 4
                && y >= close.Top() - 4 && y < close.Top() + close.Height() + 4)
                continue;
            driver::ClickAt(*Form1, x, y);
            return "click at " + std::to_string(x) + "," + std::to_string(y);
        }
    }

    // The box a handler shows for the first field of the three that is no number.
    static std::string ExpectedBoxMessage(const Snapshot& s)
    {
        for (const std::string* text : { &s.guess, &s.facit, &s.tries })
            if (!NumberIn(*text))
                return "'" + *text + "' is not a valid integer value.";
        if (NumberIn(s.tries) == std::numeric_limits<int>::max())
            return "The number of tries cannot go above 2147483647; press Play again to start a "
                   "new round.";
        return "(no box expected)";
    }

    unsigned seed = 0;
    int events = 0;
    bool typedIntoTries = false;
};

TEST_F(Monkey, SurvivesRandomKeysAndClicksAndStillPlays)
{
    std::mt19937 random(seed);
    driver::ExpectedBoxes boxesExpected; // text that is no number opens them
    BoxDismisser dismisser(seed + 1);
    std::deque<std::string> recent; // the last events, shown with a failure
    bool triesTyped = false;
    int hits = 0, misses = 0;

    for (int i = 0; i < events; ++i) {
        g_eventIndex = static_cast<unsigned>(i);
        Snapshot before = Take();
        dismisser.messages.clear();
        std::string event = SendRandomEvent(random);
        triesTyped = triesTyped || typedIntoTries;
        recent.push_back(std::to_string(i) + ": " + event);
        if (recent.size() > 12)
            recent.pop_front();
        ASSERT_EQ(Fl::modal(), nullptr) << "an error box is still open";
        dismisser.EventDone();
        Snapshot after = Take();

        auto context = [&] {
            std::string text = "seed " + std::to_string(seed) + ", before: " + Describe(before)
                + "\nafter: " + Describe(after) + "\nlast events:";
            for (const std::string& e : recent)
                text += "\n  " + e;
            return text;
        };
        ASSERT_TRUE(Form1->Showing()) << context();
        std::optional<int> facit = NumberIn(after.facit);
        ASSERT_TRUE(facit && *facit >= 1 && *facit <= 100) << context();

        if (!dismisser.messages.empty()) {
            // A text that is no number changes nothing.
            ASSERT_EQ(dismisser.messages.size(), 1u) << context();
            ASSERT_EQ(dismisser.messages.front(), ExpectedBoxMessage(before)) << context();
            ASSERT_EQ(after.tries, before.tries) << context();
            ASSERT_EQ(after.comment, before.comment) << context();
            ASSERT_EQ(after.circle, before.circle) << context();
            continue;
        }
        std::optional<int> t0 = NumberIn(before.tries), t1 = NumberIn(after.tries);
        if (!typedIntoTries && t0 && t1 && *t1 == *t0 + 1) {
            // OK was pressed: the verdict follows the guess against the answer.
            std::optional<int> guess = NumberIn(after.guess);
            ASSERT_TRUE(guess.has_value()) << context();
            ASSERT_EQ(after.facit, before.facit) << context();
            if (*guess == *facit) {
                ++hits;
                ASSERT_EQ(after.circle, clGreen) << context();
                ASSERT_EQ(after.comment, shared::CommentForHit(*t1).value_or(before.comment))
                    << context();
            } else {
                ++misses;
                ASSERT_EQ(after.circle, clRed) << context();
                ASSERT_EQ(after.comment, *guess < *facit ? "Wrong, too small!" : "Wrong, too big!")
                    << context();
            }
        }
    }
    std::printf("monkey: %d events, %d hits, %d misses, %d error boxes dismissed (Enter %d, "
                "Space %d, Esc %d, click %d)\n",
        events, hits, misses, dismisser.boxes, dismisser.byWay[0], dismisser.byWay[1],
        dismisser.byWay[2], dismisser.byWay[3]);
    EXPECT_EQ(dismisser.repeated, 0) << "error boxes ignored a dismissal";

    // The fields hold what the game or the monkey put there.
    std::optional<int> facit = NumberIn(Form1->facit->Text());
    ASSERT_TRUE(facit.has_value());
    EXPECT_GE(*facit, 1);
    EXPECT_LE(*facit, 100);
    if (!triesTyped) {
        EXPECT_TRUE(NumberIn(Form1->tries->Text()).has_value()) << Form1->tries->Text();
    }

    // Still playable: a new round, the answer typed in, and a hit.
    driver::Click(*Form1->PlayAgn);
    EXPECT_EQ(Form1->tries->Text(), "0");
    EXPECT_EQ(Form1->guess->Text(), "");
    EXPECT_EQ(Form1->circle->Brush->Color(), clWhite);
    driver::Click(*Form1->guess);
    ASSERT_EQ(driver::FocusedControl(*Form1), Form1->guess);
    driver::Type(Form1->facit->Text());
    driver::Key(XK_Return);
    EXPECT_EQ(Form1->circle->Brush->Color(), clGreen);
    EXPECT_EQ(Form1->tries->Text(), "1");
    EXPECT_EQ(Form1->comment->Caption(), "Did you cheat huh?!?");

    driver::Click(*Form1->BitBtn3);
    EXPECT_FALSE(Form1->Showing());
}

// The real program, started as its own process: random keys, then Alt+C. It must end by
// itself with status 0 (in the sanitizer build, also without a leak).
class Program : public testing::Test {
protected:
    void SetUp() override { driver::Initialize(); }
    void TearDown() override
    {
        if (child > 0) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
    }

    // Starts the program and waits for its window.
    void Start()
    {
        child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL); // never outlive a test that died
            execl(QUILLARK_PROGRAM, QUILLARK_PROGRAM, static_cast<char*>(nullptr));
            _exit(127);
        }
        ASSERT_TRUE(WaitForWindows(1)) << "the program's window did not appear";
    }

    // The program's exit status once it has ended, or nothing while it runs.
    std::optional<int> Ended()
    {
        int status = 0;
        if (child <= 0 || waitpid(child, &status, WNOHANG) != child)
            return std::nullopt;
        child = -1;
        return status;
    }

    // Waits until the program has ended; its status, or nothing when it still runs.
    std::optional<int> WaitForEnd()
    {
        auto deadline = std::chrono::steady_clock::now() + Patience(std::chrono::seconds(10));
        while (std::chrono::steady_clock::now() < deadline) {
            if (std::optional<int> status = Ended())
                return status;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return std::nullopt;
    }

    // The program's viewable top-level windows: its main window and any error box.
    std::set<Window> ProgramWindows()
    {
        // A box may be destroyed between the listing and the look at it.
        XSync(fl_display, False);
        auto previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        std::set<Window> found = ListProgramWindows();
        XSync(fl_display, False);
        XSetErrorHandler(previous);
        return found;
    }

    std::set<Window> ListProgramWindows()
    {
        std::set<Window> found;
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(
                fl_display, DefaultRootWindow(fl_display), &root, &parent, &children, &count))
            return found;
        for (unsigned i = 0; i < count; ++i) {
            XClassHint hint {};
            if (!before.count(children[i]) && Viewable(children[i])
                && XGetClassHint(fl_display, children[i], &hint)) {
                if (hint.res_class && std::string(hint.res_class) == "Quillark")
                    found.insert(children[i]);
                XFree(hint.res_name);
                XFree(hint.res_class);
            }
        }
        XFree(children);
        return found;
    }

    // Waits until the program shows exactly `count` windows; false after two seconds.
    bool WaitForWindows(size_t count)
    {
        auto deadline = std::chrono::steady_clock::now() + Patience(std::chrono::seconds(2));
        while (ProgramWindows().size() != count) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    // Sends Esc until no error box shows. Keys the program reads late may open the next box
    // as one closes (a slow run reads them long after they were sent); Esc on the main window
    // does nothing. False when a box still shows after a while.
    bool CloseBoxes()
    {
        auto deadline = std::chrono::steady_clock::now() + Patience(std::chrono::seconds(10));
        while (ProgramWindows().size() > 1) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            SendKey(XK_Escape);
            std::this_thread::sleep_for(Patience(std::chrono::milliseconds(100)));
        }
        return true;
    }

    // The pixels of the program's windows, to tell when it has stopped changing them.
    std::string Look()
    {
        std::string pixels;
        auto previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        for (Window window : ProgramWindows()) {
            XWindowAttributes a;
            if (!XGetWindowAttributes(fl_display, window, &a))
                continue;
            if (XImage* image = XGetImage(fl_display, window, 0, 0, static_cast<unsigned>(a.width),
                    static_cast<unsigned>(a.height), AllPlanes, ZPixmap)) {
                pixels.append(image->data,
                    static_cast<size_t>(image->bytes_per_line) * static_cast<size_t>(a.height));
                XDestroyImage(image);
            }
        }
        XSync(fl_display, False);
        XSetErrorHandler(previous);
        return pixels;
    }

    // Waits until the program has handled the keys sent: it still runs and its window has
    // looked the same for a while. False when it ended meanwhile or never settles.
    bool Settled()
    {
        const auto quiet = Patience(std::chrono::milliseconds(300));
        auto deadline = std::chrono::steady_clock::now() + Patience(std::chrono::seconds(10));
        std::string last = Look();
        auto since = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            // Ended: looked at without reaping, so that WaitForEnd still gets the status.
            siginfo_t info {};
            if (waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0
                && info.si_pid == child)
                return false;
            std::string now = Look();
            if (now != last) {
                last = now;
                since = std::chrono::steady_clock::now();
            } else if (std::chrono::steady_clock::now() - since >= quiet) {
                return true;
            }
        }
        return false;
    }

    void SendKey(KeySym keysym, bool alt = false, bool shift = false)
    {
        if (alt)
            XTestFakeKeyEvent(fl_display, XKeysymToKeycode(fl_display, XK_Alt_L), True, 0);
        if (shift)
            XTestFakeKeyEvent(fl_display, XKeysymToKeycode(fl_display, XK_Shift_L), True, 0);
        QueueKey(keysym);
        if (shift)
            XTestFakeKeyEvent(fl_display, XKeysymToKeycode(fl_display, XK_Shift_L), False, 0);
        if (alt)
            XTestFakeKeyEvent(fl_display, XKeysymToKeycode(fl_display, XK_Alt_L), False, 0);
        XSync(fl_display, False);
    }

    std::set<Window> before;
    pid_t child = -1;
};

TEST_F(Program, EndsWithStatusZeroAfterRandomKeysAndAltC)
{
    unsigned seed = MonkeySeed();
    int keys = static_cast<int>(NumberFromEnvironment("QUILLARK_MONKEY_EVENTS", 6000) / 20);
    std::printf("QUILLARK_MONKEY_SEED=%u, %d keys to the program\n", seed, keys);
    std::fflush(stdout);
    std::mt19937 random(seed);

    before = ProgramWindows();
    ASSERT_NO_FATAL_FAILURE(Start());

    // Tab can reach Close and Enter then press it: that program must have ended well, and a
    // new one takes the keys that are left.
    int boxes = 0, closedByKeys = 0;
    auto startAgain = [&](std::optional<int> status, const char* otherwise) {
        ASSERT_TRUE(status.has_value()) << otherwise;
        ASSERT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
        ++closedByKeys;
        ASSERT_TRUE(WaitForWindows(0));
        Start();
    };

    for (int i = 0; i < keys; ++i) {
        switch (random() % 8) {
        case 0:
            SendKey(XK_Return);
            break;
        case 1:
            SendKey(XK_BackSpace);
            break;
        case 2:
            SendKey(XK_Tab, false, random() % 2);
            break;
        case 3:
            SendKey(random() % 2 ? 'o' : 'p', true);
            break;
        default:
            SendKey('0' + random() % 10);
            break;
        }
        // Keys the program has not read yet go to a box it opens meanwhile, where none of
        // them does harm; each box is closed before the next key.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::optional<int> ended = Ended();
        size_t windows = ended ? 0 : ProgramWindows().size();
        if (windows == 0) {
            ASSERT_NO_FATAL_FAILURE(startAgain(
                ended ? ended : WaitForEnd(), "the program's window went but the program runs on"));
        } else if (windows > 1) {
            ++boxes;
            ASSERT_TRUE(CloseBoxes()) << "an error box did not close on Esc";
        }
    }

    // Alt+C only once the program has handled every key sent before, runs on and shows no box.
    // A key the program reads only now may still open a box: it is closed, and the wait begins
    // again.
    for (;;) {
        ASSERT_TRUE(CloseBoxes()) << "an error box did not close on Esc";
        if (!Settled()) {
            ASSERT_NO_FATAL_FAILURE(
                startAgain(WaitForEnd(), "the program runs on but its window never settles"));
            continue;
        }
        if (ProgramWindows().size() == 1)
            break;
    }
    SendKey('c', true);
    std::optional<int> status = WaitForEnd();
    ASSERT_TRUE(status.has_value()) << "the program still runs after Alt+C";
    std::printf("program: %d keys, %d error boxes, %d times closed by the keys and started again\n",
        keys, boxes, closedByKeys);
    EXPECT_TRUE(WIFEXITED(*status)) << "status " << *status;
    EXPECT_EQ(WEXITSTATUS(*status), 0);
}

} // namespace
