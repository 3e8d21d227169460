// The Windows benchmark: start-up to first paint, CPU until then, peak working set and idle
// wake-ups of Windows programs run under Wine, on the display of the running Wine session
// (bench/windows/run makes one: a private Xvfb with a white root, a prefix of its own and a
// persistent wineserver, so every program meets the same Wine).
//
//   quillark_wine_bench [--runs N] [--title TITLE] LABEL=EXE...
//
// Runs are interleaved (a, b, a, b ...) after one uncounted warm-up round. Each run starts the
// exe with Wine's loader, waits for its top-level window (with Managed=N an override-redirect
// X window that includes Wine's frame) and for the damage after which the window is painted:
// dark text pixels at the heading, the two field labels and the OK caption, in client
// coordinates (the client area sits inside the frame's borders). In the last counted run the
// program then idles for 5 s while its own process (all threads) and the session's wineserver
// are watched. Alt+F4 closes it; a run whose program does not end with exit code 0 fails.
#include "../painted.h"
#include "../process.h"
#include "../watch.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

// The wait for the window and the wait for its painting share this one allowance, because both
// deadlines count from the start of the run. A window mapped after 3 s leaves 17 s for the paint.
constexpr Nanos kStartTimeout = 20000 * kMillisecond;
constexpr Nanos kCloseTimeout = 10000 * kMillisecond;
constexpr int kIdleSeconds = 5;
// These must equal the client size of the measured programs: AwaitMap takes them from the size of
// the X window to find how thick the frame is, and the text probes are placed from the result.
constexpr int kClientWidth = 433;
constexpr int kClientHeight = 225;

// One program under test. The four vectors gain one entry each per counted run, so equal indexes
// belong to the same run.
struct Subject {
    std::string label;
    std::string exe;
    std::vector<double> mappedMs, paintedMs, cpuMs, peakKiB;
    // Differences over the idle period, not running totals. They stay empty until the last counted
    // run, and serverIdle also when no wineserver is found.
    std::optional<Activity> idle, serverIdle;
    long long exeBytes = 0;
};

// The cast comes before the division, so fractions of a millisecond survive.
double Ms(Nanos from, Nanos to) { return static_cast<double>(to - from) / kMillisecond; }

// One X connection that watches the root window for a program's first map and first paint. The
// calls have an order: Settle before the program starts, AwaitMap to find the window and its
// client corner, then AwaitPainted, which probes the screen from that corner.
class WineScreen {
public:
    WineScreen()
    {
        m_dpy = XOpenDisplay(nullptr);
        if (!m_dpy)
            throw std::runtime_error("cannot open the display");
        m_root = DefaultRootWindow(m_dpy);
        int error = 0;
        // The extension's event numbers are handed out by the server, so the base is kept and
        // damage events are recognised as base plus XDamageNotify.
        if (!XDamageQueryExtension(m_dpy, &m_damageEvent, &error))
            throw std::runtime_error("the X server has no DAMAGE extension");
        // On the root this reports the mapping of its direct children, which are the top-level
        // windows, with no window manager needed.
        XSelectInput(m_dpy, m_root, SubstructureNotifyMask);
        // With this report level an event comes only when the damage region goes from empty to
        // non-empty. Whoever handles one must subtract the region, or no further event arrives.
        m_damage = XDamageCreate(m_dpy, m_root, XDamageReportNonEmpty);
        XSync(m_dpy, False);
    }
    ~WineScreen() { XCloseDisplay(m_dpy); }

    // Throws away what the previous run left in the queue, so that an old map or paint is not
    // credited to the next program. The sync first brings in events the server has still to send.
    void Settle()
    {
        XSync(m_dpy, False);
        while (XPending(m_dpy)) {
            XEvent event;
            XNextEvent(m_dpy, &event);
        }
        // Empties the whole damage region, which arms the next notification even if the last one
        // was among the events just dropped.
        XDamageSubtract(m_dpy, m_damage, None, None);
        m_top = 0;
    }

    // The next mapped top-level window titled `title` (override-redirect ones too).
    std::optional<Nanos> AwaitMap(const std::string& title, Nanos deadline)
    {
        XEvent event;
        Nanos at = 0;
        while (Next(event, deadline, at)) {
            // The title is read when the event is handled, so a program has to set it before or
            // very soon after mapping. Windows with other titles are passed over and the wait goes
            // on.
            if (event.type == MapNotify && event.xmap.event == m_root
                && Title(event.xmap.window) == title) {
                m_top = event.xmap.window;
                XWindowAttributes a;
                XGetWindowAttributes(m_dpy, m_top, &a);
                Window child = 0;
                // The window's corner in root coordinates, since the probes are read from the root
                // and not from the window.
                XTranslateCoordinates(m_dpy, m_top, m_root, 0, 0, &m_x, &m_y, &child);
                // Wine draws the frame inside the X window: borders left, right and below,
                // the title bar above.
                const int border = (a.width - kClientWidth) / 2;
                // For an X window of 439x247 the border is (439 - 433) / 2 = 3 and the part above
                // the client area is 247 - 225 - 3 = 19, so the client corner lies 3 right of and
                // 19 below the window's corner. This relies on the three borders being equally
                // thick.
                m_x += border;
                m_y += a.height - kClientHeight - border;
                return at;
            }
        }
        return std::nullopt;
    }

    // Looks at the pixels only after damage, so nothing is captured while the screen is still. The
    // time returned was taken when the event was read, before the probing, and so leaves out the
    // cost of the last capture.
    std::optional<Nanos> AwaitPainted(Nanos deadline)
    {
        XEvent event;
        Nanos at = 0;
        while (Next(event, deadline, at)) {
            if (event.type == m_damageEvent + XDamageNotify && Painted())
                return at;
        }
        return std::nullopt;
    }

    // Presses the modifier first and releases it last, so the key arrives with it held. The
    // strokes go through the server as from a real keyboard, to whichever window has the focus.
    void Key(KeySym modifier, KeySym key)
    {
        const KeyCode m = XKeysymToKeycode(m_dpy, modifier);
        const KeyCode k = XKeysymToKeycode(m_dpy, key);
        XTestFakeKeyEvent(m_dpy, m, True, CurrentTime);
        XTestFakeKeyEvent(m_dpy, k, True, CurrentTime);
        XTestFakeKeyEvent(m_dpy, k, False, CurrentTime);
        XTestFakeKeyEvent(m_dpy, m, False, CurrentTime);
        XSync(m_dpy, False);
    }

private:
    // Hands out the next event and the time it was read. Events already queued are returned even
    // past the deadline; false means the queue was empty and the time was up.
    bool Next(XEvent& event, Nanos deadline, Nanos& at)
    {
        for (;;) {
            if (XPending(m_dpy)) {
                XNextEvent(m_dpy, &event);
                at = Now();
                // Rearmed before the caller looks at the pixels, so that drawing done during the
                // look raises a new event instead of going unnoticed.
                if (event.type == m_damageEvent + XDamageNotify)
                    XDamageSubtract(m_dpy, m_damage, None, None);
                return true;
            }
            const Nanos left = deadline - Now();
            if (left <= 0)
                return false;
            pollfd fd { ConnectionNumber(m_dpy), POLLIN, 0 };
            // The added 1 rounds up: with 0.4 ms left the division gives 0, and a zero timeout
            // would make the loop spin. The result of poll is not needed, because the loop asks
            // for events and the time again whatever ended the wait.
            poll(&fd, 1, static_cast<int>(std::min<Nanos>(left / kMillisecond + 1, 100)));
        }
    }

    // The bytes of WM_NAME as they stand, with no conversion of their encoding. A window without
    // the property gives an empty string.
    std::string Title(Window w)
    {
        XTextProperty text;
        std::string title;
        if (XGetWMName(m_dpy, w, &text) && text.value) {
            title.assign(reinterpret_cast<char*>(text.value), text.nitems);
            XFree(text.value);
        }
        return title;
    }

    // True only if every probe holds enough ink in the same pass, so a window with part of its
    // text drawn does not count. It reads the root, hence what the screen shows at that place.
    bool Painted()
    {
        for (const Rect& r : kTextProbes) {
            XImage* image
                = XGetImage(m_dpy, m_root, m_x + r.x, m_y + r.y, r.w, r.h, AllPlanes, ZPixmap);
            if (!image)
                return false;
            int ink = 0;
            for (int y = 0; y < r.h; ++y)
                for (int x = 0; x < r.w; ++x) {
                    const unsigned long p = XGetPixel(image, x, y);
                    // Counts a pixel as ink if all three channels are below 64: 0x3F3F3F counts,
                    // 0x404040 does not. The shifts expect red, green and blue in eight bits each,
                    // from bit 16 down.
                    ink += ((p >> 16) & 0xFF) < 64 && ((p >> 8) & 0xFF) < 64 && (p & 0xFF) < 64;
                }
            XDestroyImage(image);
            if (ink < kMinTextInk)
                return false;
        }
        return true;
    }

    Display* m_dpy = nullptr;
    Window m_root = 0;
    Damage m_damage = 0;
    int m_damageEvent = 0;
    Window m_top = 0;
    // The client area's corner on the screen, set by AwaitMap and used by Painted. It is not
    // followed if the window moves later.
    int m_x = 0, m_y = 0;
};

// Runs the loader with the exe as its only argument. Input and output go to /dev/null, while
// stderr is left as it is, so Wine's messages still show.
pid_t Start(const std::string& exe)
{
    // Must be set: main refuses to go on without it.
    const char* loader = std::getenv("WINELOADER");
    char* argv[] = { const_cast<char*>(loader), const_cast<char*>(exe.c_str()), nullptr };
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    // posix_spawn returns the error number instead of setting errno, and takes the loader as a
    // path without searching PATH.
    const int error = posix_spawn(&pid, loader, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        throw std::runtime_error(
            "cannot start " + std::string(loader) + ": " + std::strerror(error));
    return pid;
}

// Waits for the program to end; kills it after the timeout. Returns its exit status or -1.
int Reap(pid_t pid, Nanos timeout)
{
    const Nanos deadline = Now() + timeout;
    int status = 0;
    // WNOHANG makes waitpid return 0 while the program still runs, so the loop can watch the
    // deadline between its 2 ms naps.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (Now() > deadline) {
            kill(pid, SIGKILL);
            // Waits again after the kill, so that no zombie is left behind.
            waitpid(pid, &status, 0);
            return -1;
        }
        usleep(2000);
    }
    // A program ended by a signal has no exit code and counts as -1, which the caller treats as a
    // failure like any other non-zero value.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The session's wineserver: the process named wineserver whose WINEPREFIX is ours.
pid_t FindServer()
{
    const std::string prefix = std::string("WINEPREFIX=") + std::getenv("WINEPREFIX");
    DIR* proc = opendir("/proc");
    pid_t found = -1;
    while (dirent* entry = readdir(proc)) {
        // Entries that are not processes, such as "self", turn into 0 here and are skipped.
        const pid_t pid = std::atoi(entry->d_name);
        if (pid <= 0)
            continue;
        std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
        std::string name;
        std::getline(comm, name);
        // Tests only how the name begins, so "wineserver64" is accepted as well.
        if (name.rfind("wineserver", 0) != 0)
            continue;
        std::ifstream env("/proc/" + std::to_string(pid) + "/environ");
        // Entries in environ end with a NUL and are compared whole, so a prefix whose path merely
        // begins like ours does not match. A file that cannot be read yields no entries, and with
        // no match at all the result stays -1.
        for (std::string var; std::getline(env, var, '\0');)
            if (var == prefix)
                found = pid;
    }
    closedir(proc);
    return found;
}

// One start, measurement and close of one program. The clock starts before the spawn, so the
// loader's own start-up is included. Everything taken from the process has to be read before
// Alt+F4, while its pid still exists.
void RunOnce(WineScreen& screen, Subject& s, const std::string& title, bool count, bool idle)
{
    screen.Settle();
    const Nanos start = Now();
    const pid_t pid = Start(s.exe);
    // Kills and reaps the program before throwing, so that its window cannot linger. As it never
    // returns, the optionals may be dereferenced after their checks.
    auto fail = [&](const std::string& what) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        throw std::runtime_error(s.label + ": " + what);
    };
    const auto mapped = screen.AwaitMap(title, start + kStartTimeout);
    if (!mapped)
        fail("no window titled \"" + title + "\" within 20 s");
    const auto painted = screen.AwaitPainted(start + kStartTimeout);
    if (!painted)
        fail("the window was not painted within 20 s");
    // Read straight after the paint, so that the idle period adds nothing to it.
    const double cpu = static_cast<double>(CpuTime(pid)) / kMillisecond;
    if (idle) {
        usleep(300 * 1000); // what follows the first paint settles
        const pid_t server = FindServer();
        const Activity before = ReadActivity(pid);
        // The zeros stand in when there is no server and are not used then, as the second reading
        // has the same condition.
        const Activity serverBefore = server > 0 ? ReadActivity(server) : Activity {};
        sleep(kIdleSeconds);
        const Activity after = ReadActivity(pid);
        s.idle = Activity { after.cpuTicks - before.cpuTicks,
            after.voluntarySwitches - before.voluntarySwitches };
        if (server > 0) {
            const Activity serverAfter = ReadActivity(server);
            s.serverIdle = Activity { serverAfter.cpuTicks - serverBefore.cpuTicks,
                serverAfter.voluntarySwitches - serverBefore.voluntarySwitches };
        }
    }
    // In the last counted run this comes after the idle period, so that run's peak covers the
    // idling too.
    const double peak = static_cast<double>(PeakRssKiB(pid));
    screen.Key(XK_Alt_L, XK_F4);
    const int code = Reap(pid, kCloseTimeout);
    if (code != 0)
        throw std::runtime_error(s.label + ": Alt+F4 did not end the program with exit code 0");
    // A warm-up run has to pass the same checks; only its figures are dropped.
    if (count) {
        s.mappedMs.push_back(Ms(start, *mapped));
        s.paintedMs.push_back(Ms(start, *painted));
        s.cpuMs.push_back(cpu);
        s.peakKiB.push_back(peak);
    }
}

struct Summary {
    double median, min, max;
};

// Sorts its own copy, so the caller's run order is kept. The vector must not be empty. For 3, 1,
// 2, 10 the sorted middle pair is 2 and 3, giving a median of 2.5 with 1 and 10 as the ends.
Summary Summarize(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return { n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2, v.front(), v.back() };
}

// A dash for no values, the bare figure for one, otherwise the median with its range, such as
// "2.50 (1.00-10.00)".
std::string Cell(const std::vector<double>& values)
{
    if (values.empty())
        return "-";
    const Summary s = Summarize(values);
    char text[64];
    if (values.size() == 1)
        std::snprintf(text, sizeof text, "%.2f", s.median);
    else
        std::snprintf(text, sizeof text, "%.2f (%.2f-%.2f)", s.median, s.min, s.max);
    return text;
}

std::string LoadAverage()
{
    // The first field is the load over the last minute.
    std::ifstream in("/proc/loadavg");
    std::string load;
    in >> load;
    return load;
}

void Print(const std::vector<Subject>& subjects, int runs, const std::string& loadBefore)
{
    std::printf("%d counted runs each, interleaved after a warm-up round; median (min-max); idle "
                "over %d s; Wine %s, Managed=N, persistent wineserver; %u cores, load average "
                "%s before, %s after\n\n",
        runs, kIdleSeconds,
        std::getenv("QUILLARK_WINE_VERSION") ? std::getenv("QUILLARK_WINE_VERSION") : "",
        std::thread::hardware_concurrency(), loadBefore.c_str(), LoadAverage().c_str());
    std::printf("%-34s", "figure");
    for (const Subject& s : subjects)
        std::printf("%-26s", s.label.c_str());
    // The ratio column exists only for exactly two programs and is the second divided by the
    // first.
    if (subjects.size() == 2)
        std::printf("%s/%s", subjects[1].label.c_str(), subjects[0].label.c_str());
    std::printf("\n");
    // The length of a clock tick in milliseconds: at 100 ticks per second each is 10 ms, which is
    // also the finest step the idle CPU figures can show.
    const double tick = 1000.0 / TicksPerSecond();
    // The lambdas capture nothing, so they convert to plain function pointers. Their second
    // argument is the tick length, which only the idle CPU rows use.
    struct Row {
        const char* name;
        std::vector<double> (*values)(const Subject&, double);
    };
    const Row rows[] = {
        { "start-up to mapped (ms)", [](const Subject& s, double) { return s.mappedMs; } },
        { "start-up to painted (ms)", [](const Subject& s, double) { return s.paintedMs; } },
        { "CPU until painted (ms)", [](const Subject& s, double) { return s.cpuMs; } },
        { "peak working set, VmHWM (MiB)",
            [](const Subject& s, double) {
                std::vector<double> v;
                for (double k : s.peakKiB)
                    v.push_back(k / 1024);
                return v;
            } },
        { "executable (KiB)",
            [](const Subject& s, double) { return std::vector<double> { s.exeBytes / 1024.0 }; } },
        { "idle CPU, program (ms)",
            [](const Subject& s, double t) {
                return s.idle ? std::vector<double> { s.idle->cpuTicks * t }
                              : std::vector<double> {};
            } },
        { "idle wake-ups, program",
            [](const Subject& s, double) {
                return s.idle ? std::vector<double> { 1.0 * s.idle->voluntarySwitches }
                              : std::vector<double> {};
            } },
        { "idle CPU, wineserver (ms)",
            [](const Subject& s, double t) {
                return s.serverIdle ? std::vector<double> { s.serverIdle->cpuTicks * t }
                                    : std::vector<double> {};
            } },
        { "idle wake-ups, wineserver",
            [](const Subject& s, double) {
                return s.serverIdle ? std::vector<double> { 1.0 * s.serverIdle->voluntarySwitches }
                                    : std::vector<double> {};
            } },
    };
    for (const Row& row : rows) {
        std::printf("%-34s", row.name);
        std::vector<double> medians;
        for (const Subject& s : subjects) {
            const std::vector<double> v = row.values(s, tick);
            std::printf("%-26s", Cell(v).c_str());
            // A program without a value adds no median, so the count below falls short of two and
            // the row gets no ratio.
            if (!v.empty())
                medians.push_back(Summarize(v).median);
        }
        // Idle figures can be 0, hence the test before dividing. Medians of 40 and 30 print 0.75.
        if (medians.size() == 2 && medians[0] > 0)
            std::printf("%.2f", medians[1] / medians[0]);
        std::printf("\n");
    }
}

// Ends with status 2, which tells a wrong command line from a failed run, where main returns 1.
[[noreturn]] void Usage(const char* message)
{
    if (message)
        std::fprintf(stderr, "wine bench: %s\n", message);
    std::fprintf(stderr, "usage: quillark_wine_bench [--runs N] [--title TITLE] LABEL=EXE...\n");
    std::exit(2);
}

} // namespace

int main(int argc, char** argv)
{
    try {
        int runs = 20;
        std::string title = "Quillark v1.01";
        std::vector<Subject> subjects;
        for (int i = 1; i < argc; ++i) {
            const std::string arg = argv[i];
            // An option given last, without its value, falls through and is refused below because
            // it begins with a dash. A --runs value that is no number becomes 0 and is caught by
            // the check on runs.
            if ((arg == "--runs" || arg == "--title") && i + 1 < argc) {
                (arg == "--runs" ? void(runs = std::atoi(argv[++i])) : void(title = argv[++i]));
                continue;
            }
            // Splits at the first equals sign, so the path may contain more of them.
            const std::size_t eq = arg.find('=');
            if (eq == std::string::npos || arg[0] == '-')
                Usage(("unknown argument " + arg).c_str());
            Subject s;
            s.label = arg.substr(0, eq);
            s.exe = arg.substr(eq + 1);
            // Opened at its end, so that tellg gives the size.
            std::ifstream file(s.exe, std::ios::binary | std::ios::ate);
            if (!file)
                Usage(("no file " + s.exe).c_str());
            s.exeBytes = file.tellg();
            subjects.push_back(s);
        }
        if (subjects.empty() || runs < 1)
            Usage("name at least one LABEL=EXE and a positive --runs");
        // Start and FindServer use both variables without testing them again.
        if (!std::getenv("WINELOADER") || !std::getenv("WINEPREFIX"))
            Usage("run inside a Wine session (tests/windows/wine-session)");
        WineScreen screen;
        const std::string loadBefore = LoadAverage();
        // What the session's wineserver does with no program of ours running: Wine's services
        // keep it busy, and the figures with a program idle are to be read against this.
        std::optional<Activity> serverAlone;
        if (const pid_t server = FindServer(); server > 0) {
            const Activity before = ReadActivity(server);
            sleep(kIdleSeconds);
            const Activity after = ReadActivity(server);
            serverAlone = Activity { after.cpuTicks - before.cpuTicks,
                after.voluntarySwitches - before.voluntarySwitches };
        }
        // Each program is run once before anything counts, so that the first one does not bear the
        // cost of cold caches alone.
        for (Subject& s : subjects)
            RunOnce(screen, s, title, false, false);
        // Only the last round idles, once per program; with --runs 1 that is the sole counted
        // round.
        for (int i = 0; i < runs; ++i) {
            for (Subject& s : subjects)
                RunOnce(screen, s, title, true, i == runs - 1);
            std::fprintf(stderr, "\rrun %d/%d", i + 1, runs);
        }
        std::fprintf(stderr, "\n");
        Print(subjects, runs, loadBefore);
        if (serverAlone)
            std::printf("\nwineserver with no program running, over %d s: %lld wake-ups, %.2f ms "
                        "CPU\n",
                kIdleSeconds, serverAlone->voluntarySwitches,
                serverAlone->cpuTicks * 1000.0 / TicksPerSecond());
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "\nwine bench: %s\n", error.what());
        return 1;
    }
}
