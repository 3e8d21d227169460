// Times the game against the bare Xlib baseline: start-up, typing, reaction, memory and idle cost.
#include "painted.h"
#include "process.h"
#include "report.h"
#include "watch.h"

#include <X11/keysym.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr Nanos kStartTimeout = 5000 * kMillisecond;
constexpr Nanos kFocusTimeout = 1000 * kMillisecond;
constexpr Nanos kDrawTimeout = 2000 * kMillisecond;
constexpr Nanos kCloseTimeout = 2000 * kMillisecond;
constexpr Nanos kQuietSpan = 30 * kMillisecond;
constexpr int kIdleSeconds = 5;
// The game loads its accessibility module after its first paint when an accessibility bus runs.
constexpr const char* kAccessModule = "quillark-accessibility.so";
constexpr Nanos kModuleTimeout = 2000 * kMillisecond;
constexpr useconds_t kModuleSettleUs = 300 * 1000;

constexpr Rect kGuessInside { 83, 91, 59, 15 };
constexpr int kMinGlyphInk = 5;
constexpr Rect kCircleCentre { 218, 98, 5, 5 };
// Ends with 0, so that Enter is always a miss in the game.
constexpr KeySym kDigits[] = { XK_4, XK_7, XK_0 };

struct Options {
    int runs = 20;
    std::string game;
    std::string baseline;
    // Also the game with accessibility on; the plain game then runs with NO_AT_BRIDGE=1. Needs
    // an accessibility bus on the display (bench/run --access starts one).
    bool access = false;
    // Each counted start cold: the files the program mapped in its warm-up run are dropped from
    // the page cache first, as far as no other process maps them.
    bool cold = false;
};

// A program as the bench starts it, and what was measured of it.
struct Subject {
    std::string path;
    std::vector<std::string> environment;
    bool accessible = false; // its keys are measured once its accessibility module runs
    Results results;
    std::vector<std::string> files; // what it mapped in its warm-up run
};

struct Run {
    double mappedMs = 0;
    double paintedMs = 0;
    double startCpuMs = 0;
    std::vector<double> typingMs;
    double reactionMs = 0;
    double peakRssKiB = 0;
    Footprint footprint;
    std::vector<std::string> files;
    bool tookFocus = false;
};

double Ms(Nanos from, Nanos to) { return static_cast<double>(to - from) / kMillisecond; }

Nanos Require(std::optional<Nanos> at, const char* what, Program& program)
{
    if (!at)
        throw std::runtime_error(std::string(what) + " (program " + program.State() + ")");
    return *at;
}

// Presses and releases a key; returns when the window showed `drawn`, in ms after the press.
double KeyToPaint(Watch& watch, Program& program, KeySym key, const std::function<bool()>& drawn,
    const char* failure)
{
    const Nanos start = Now();
    watch.Key(key, true);
    const Nanos at = Require(watch.AwaitPaint(drawn, start + kDrawTimeout), failure, program);
    watch.Key(key, false);
    return Ms(start, at);
}

// Lets a redraw still under way finish, so that a count taken now is the one the key changes.
void AwaitQuiet(Watch& watch) { watch.AwaitQuiet(kQuietSpan, Now() + kDrawTimeout); }

std::vector<double> TypeDigits(Watch& watch, Program& program)
{
    std::vector<double> latencies;
    AwaitQuiet(watch);
    const int emptyInk = watch.CountInk(kGuessInside);
    for (std::size_t i = 0; i < std::size(kDigits); ++i) {
        AwaitQuiet(watch);
        const int before = watch.CountInk(kGuessInside);
        latencies.push_back(KeyToPaint(
            watch, program, kDigits[i],
            [&] { return watch.CountInk(kGuessInside) >= before + kMinGlyphInk; },
            "a typed digit never appeared in the guess field"));
        if (i + 1 < std::size(kDigits))
            KeyToPaint(
                watch, program, XK_BackSpace,
                [&] { return watch.CountInk(kGuessInside) <= emptyInk + 2; },
                "BackSpace never cleared the guess field");
    }
    return latencies;
}

double React(Watch& watch, Program& program)
{
    AwaitQuiet(watch);
    return KeyToPaint(
        watch, program, XK_Return, [&] { return watch.IsRed(kCircleCentre); },
        "the circle never turned red after Enter");
}

IdleCost MeasureIdle(pid_t pid)
{
    const Activity before = ReadActivity(pid);
    sleep(kIdleSeconds);
    const Activity after = ReadActivity(pid);
    return { (after.cpuTicks - before.cpuTicks) * 1000.0 / TicksPerSecond(),
        after.voluntarySwitches - before.voluntarySwitches };
}

void AwaitAccessModule(Program& program)
{
    const Nanos deadline = Now() + kModuleTimeout;
    while (!HasMapped(program.Pid(), kAccessModule)) {
        if (Now() > deadline)
            throw std::runtime_error("the game loaded no accessibility module within 2 s: is an "
                                     "accessibility bus running? (bench/run --access starts one)");
        usleep(5000);
    }
    usleep(kModuleSettleUs); // the bridge registers with the bus
}

void Close(Watch& watch, Program& program)
{
    watch.RequestClose();
    watch.AwaitDestroy(Now() + kCloseTimeout);
    program.Reap(kCloseTimeout);
    // A killed program's window goes when the server notices the closed connection.
    if (!watch.AwaitDestroy(Now() + kCloseTimeout))
        throw std::runtime_error("the window stayed after its program ended");
}

Run RunOnce(Watch& watch, const Subject& subject, std::optional<IdleCost>* idle, bool cold)
{
    watch.ParkPointer();
    watch.Settle();
    if (cold)
        DropFromPageCache(subject.files);
    Run run;
    const Nanos start = Now();
    Program program(subject.path, subject.environment);
    const Nanos mapped = Require(
        watch.AwaitMap(start + kStartTimeout), "no window was mapped within 5 s", program);
    const Nanos painted
        = Require(watch.AwaitPaint([&] { return WindowPainted(watch); }, start + kStartTimeout),
            "the window was not painted within 5 s", program);
    run.mappedMs = Ms(start, mapped);
    run.paintedMs = Ms(start, painted);
    run.startCpuMs = static_cast<double>(CpuTime(program.Pid())) / kMillisecond;
    run.tookFocus = watch.AwaitFocus(Now() + kFocusTimeout);
    if (!run.tookFocus)
        watch.GiveFocus();
    if (subject.accessible)
        AwaitAccessModule(program);
    if (idle) {
        AwaitQuiet(watch);
        *idle = MeasureIdle(program.Pid());
    }
    run.typingMs = TypeDigits(watch, program);
    run.reactionMs = React(watch, program);
    // After the keys, so that what loads after the first paint counts too.
    run.peakRssKiB = static_cast<double>(PeakRssKiB(program.Pid()));
    run.footprint = ReadFootprint(program.Pid());
    run.files = MappedFiles(program.Pid());
    Close(watch, program);
    return run;
}

void Add(Results& results, const Run& run)
{
    results.mappedMs.push_back(run.mappedMs);
    results.paintedMs.push_back(run.paintedMs);
    results.startCpuMs.push_back(run.startCpuMs);
    results.typingMs.insert(results.typingMs.end(), run.typingMs.begin(), run.typingMs.end());
    if (!run.typingMs.empty())
        results.firstKeyMs.push_back(run.typingMs.front());
    results.reactionMs.push_back(run.reactionMs);
    results.peakRssKiB.push_back(run.peakRssKiB);
    results.footprint = run.footprint;
    results.tookFocus += run.tookFocus;
    ++results.runs;
}

void Measure(Watch& watch, const Options& options, const std::vector<Subject*>& subjects)
{
    for (Subject* subject : subjects)
        subject->files = RunOnce(watch, *subject, nullptr, false).files;
    for (int i = 0; i < options.runs; ++i) {
        const bool last = i == options.runs - 1;
        for (Subject* subject : subjects)
            Add(subject->results,
                RunOnce(watch, *subject, last ? &subject->results.idle : nullptr, options.cold));
        std::fprintf(stderr, "\rrun %d/%d", i + 1, options.runs);
    }
    std::fprintf(stderr, "\n");
}

// The one-minute load average: other work on the machine shows up in every figure.
std::string LoadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string load;
    in >> load;
    return load;
}

std::string Heading(const Options& options, const std::string& loadBefore)
{
    return std::to_string(options.runs) + " counted runs each, interleaved after a warm-up "
        + (options.access ? "round; accessibility bus running, off = NO_AT_BRIDGE=1; " : "pair; ")
        + (options.cold ? "cold: each program's files dropped from the page cache before each "
                          "start (those no other process maps); "
                        : "")
        + "median (min-max); idle over " + std::to_string(kIdleSeconds) + " s; "
        + std::to_string(std::thread::hardware_concurrency()) + " cores, load average " + loadBefore
        + " before, " + LoadAverage() + " after";
}

[[noreturn]] void Usage(const char* message)
{
    if (message)
        std::fprintf(stderr, "bench: %s\n", message);
    std::fprintf(
        stderr, "usage: quillark_bench [--runs N] [--game PATH] [--baseline PATH] [--access]\n");
    std::exit(2);
}

Options Parse(int argc, char** argv)
{
    // By default both programs come from the build folder this benchmark was built in.
    const std::filesystem::path here
        = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    Options options { 20, (here.parent_path() / "app" / "quillark").string(),
        (here / "quillark_baseline").string() };
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h")
            Usage(nullptr);
        if (arg == "--access") {
            options.access = true;
            continue;
        }
        if (arg == "--cold") {
            options.cold = true;
            continue;
        }
        if (i + 1 >= argc)
            Usage(("missing value after " + arg).c_str());
        const char* value = argv[++i];
        if (arg == "--runs")
            options.runs = std::atoi(value);
        else if (arg == "--game")
            options.game = value;
        else if (arg == "--baseline")
            options.baseline = value;
        else
            Usage(("unknown option " + arg).c_str());
    }
    if (options.runs < 1)
        Usage("--runs needs a positive number");
    for (const std::string& path : { options.game, options.baseline }) {
        if (access(path.c_str(), X_OK) != 0)
            throw std::runtime_error("no executable at " + path);
    }
    return options;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        const Options options = Parse(argc, argv);
        Watch watch;
        Subject game { options.game, {}, false, {}, {} };
        Subject baseline { options.baseline, {}, false, {}, {} };
        Subject accessible { options.game, {}, true, {}, {} };
        std::vector<Subject*> subjects { &game, &baseline };
        if (options.access) {
            game.environment = { "NO_AT_BRIDGE=1" };
            subjects.insert(subjects.begin() + 1, &accessible);
        }
        const std::string loadBefore = LoadAverage();
        Measure(watch, options, subjects);
        PrintReport(Heading(options, loadBefore), game.results, baseline.results,
            options.access ? &accessible.results : nullptr);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "\nbench: %s\n", error.what());
        return 1;
    }
}
