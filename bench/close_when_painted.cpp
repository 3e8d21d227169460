// Starts a program, waits until its window is painted and the program has gone idle, then closes
// the window as a window manager's close box does and waits for the program to end: one run of
// the instruction ledger. Idle first, so that what a program does after its first paint (the
// game's look for a screen reader) is counted whatever the machine's speed.
// With --key it first types one digit, the program's first key, and waits for idle again.
// Usage: quillark_close_when_painted [--timeout SECONDS] [--key] PROGRAM [ARGUMENT...]
#include "painted.h"
#include "process.h"
#include "watch.h"

#include <X11/keysym.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Under valgrind a start takes seconds, not milliseconds.
constexpr int kDefaultTimeoutSeconds = 120;
// Idle: no CPU time for this long.
constexpr Nanos kIdleSpan = 500 * kMillisecond;
constexpr useconds_t kPollUs = 20 * 1000;

Nanos Require(std::optional<Nanos> at, const char* what, Program& program)
{
    if (!at)
        throw std::runtime_error(std::string(what) + " (program " + program.State() + ")");
    return *at;
}

// Waits until the program has run on no CPU for kIdleSpan; false if it never rested before
// deadline.
bool AwaitIdle(pid_t pid, Nanos deadline)
{
    Nanos last = CpuTime(pid);
    Nanos restingSince = Now();
    while (Now() < deadline) {
        usleep(kPollUs);
        const Nanos cpu = CpuTime(pid);
        if (cpu != last) {
            last = cpu;
            restingSince = Now();
        } else if (Now() - restingSince >= kIdleSpan) {
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    int first = 1;
    Nanos timeout = kDefaultTimeoutSeconds * 1000 * kMillisecond;
    bool typeKey = false;
    for (; first < argc && argv[first][0] == '-'; ++first) {
        if (std::strcmp(argv[first], "--timeout") == 0 && first + 1 < argc)
            timeout = std::atoi(argv[++first]) * 1000 * kMillisecond;
        else if (std::strcmp(argv[first], "--key") == 0)
            typeKey = true;
        else
            break;
    }
    if (first >= argc || timeout <= 0) {
        std::fprintf(stderr,
            "usage: quillark_close_when_painted [--timeout SECONDS] [--key] PROGRAM "
            "[ARGUMENT...]\n");
        return 2;
    }
    try {
        Watch watch;
        watch.ParkPointer();
        watch.Settle();
        const Nanos start = Now();
        Program program(argv[first], {}, std::vector<std::string>(argv + first + 1, argv + argc));
        Require(watch.AwaitMap(start + timeout), "no window was mapped", program);
        Require(watch.AwaitPaint([&] { return WindowPainted(watch); }, start + timeout),
            "the window was not painted", program);
        if (!AwaitIdle(program.Pid(), start + timeout))
            throw std::runtime_error("the program never went idle after its first paint");
        if (typeKey) {
            if (!watch.AwaitFocus(Now() + timeout))
                watch.GiveFocus();
            watch.Key(XK_4, true);
            watch.Key(XK_4, false);
            if (!AwaitIdle(program.Pid(), Now() + timeout))
                throw std::runtime_error("the program never went idle after the key");
        }
        watch.RequestClose();
        if (!watch.AwaitDestroy(Now() + timeout))
            throw std::runtime_error("the window stayed after the close request");
        if (!program.Reap(timeout))
            throw std::runtime_error("the program did not end after its window closed");
        const std::string state = program.State();
        if (state != "exited with status 0")
            throw std::runtime_error("the program " + state);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "quillark_close_when_painted: %s\n", error.what());
        return 1;
    }
}
