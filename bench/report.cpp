// The figures gathered for one program, and the table that sets the game beside the baseline.
#include "report.h"

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

struct Summary {
    double median = 0;
    double min = 0;
    double max = 0;
};

Summary Summarize(std::vector<double> values)
{
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return { median, values.front(), values.back() };
}

struct Row {
    const char* name;
    std::function<std::vector<double>(const Results&)> values;
};

std::vector<double> Scaled(const std::vector<double>& values, double divisor)
{
    std::vector<double> out;
    for (double v : values)
        out.push_back(v / divisor);
    return out;
}

const Row kRows[] = {
    { "start-up to mapped (ms)", [](const Results& r) { return r.mappedMs; } },
    { "start-up to painted (ms)", [](const Results& r) { return r.paintedMs; } },
    { "CPU until painted (ms)", [](const Results& r) { return r.startCpuMs; } },
    { "typing latency (ms)", [](const Results& r) { return r.typingMs; } },
    { "first key of a run (ms)", [](const Results& r) { return r.firstKeyMs; } },
    { "reaction to Enter (ms)", [](const Results& r) { return r.reactionMs; } },
    { "peak RSS, end (MiB)", [](const Results& r) { return Scaled(r.peakRssKiB, 1024); } },
    { "executable (KiB)",
        [](const Results& r) {
            return std::vector<double> { r.footprint.executableBytes / 1024.0 };
        } },
    { "shared libraries mapped",
        [](const Results& r) { return std::vector<double> { 1.0 * r.footprint.libraries }; } },
    { "shared libraries (MiB)",
        [](const Results& r) {
            return std::vector<double> { r.footprint.libraryBytes / 1048576.0 };
        } },
    { "idle CPU (ms)",
        [](const Results& r) {
            return r.idle ? std::vector<double> { r.idle->cpuMs } : std::vector<double> {};
        } },
    { "idle voluntary switches",
        [](const Results& r) {
            return r.idle ? std::vector<double> { 1.0 * r.idle->voluntarySwitches }
                          : std::vector<double> {};
        } },
};

std::string Cell(const std::vector<double>& values)
{
    if (values.empty())
        return "-";
    const Summary s = Summarize(values);
    char text[64];
    if (values.size() == 1 || s.min == s.max)
        std::snprintf(text, sizeof text, "%.2f", s.median);
    else
        std::snprintf(text, sizeof text, "%.2f (%.2f-%.2f)", s.median, s.min, s.max);
    return text;
}

std::string Ratio(const std::vector<double>& game, const std::vector<double>& baseline)
{
    const double g = Summarize(game).median;
    const double b = Summarize(baseline).median;
    if (game.empty() || baseline.empty() || b == 0)
        return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", g / b);
    return text;
}

void PrintLine(const std::string& name, const std::string& game, const std::string& baseline,
    const std::string& ratio, const std::string& accessible = "", const std::string& onOff = "")
{
    if (accessible.empty() && onOff.empty())
        std::printf(
            "%-26s %-24s %-24s %s\n", name.c_str(), game.c_str(), baseline.c_str(), ratio.c_str());
    else
        std::printf("%-26s %-24s %-24s %-14s %-24s %s\n", name.c_str(), game.c_str(),
            baseline.c_str(), ratio.c_str(), accessible.c_str(), onOff.c_str());
}

void PrintTarget(const char* name, bool met, const std::string& detail)
{
    std::printf("  %-46s %-8s %s\n", name, met ? "met" : "not met", detail.c_str());
}

std::string Format(const char* pattern, double a, double b)
{
    char text[96];
    std::snprintf(text, sizeof text, pattern, a, b);
    return text;
}

// No wake-ups and no CPU time while the window waits.
void PrintIdleTarget(const Results& program)
{
    const auto& idle = program.idle;
    const bool quiet = idle && idle->cpuMs == 0 && idle->voluntarySwitches == 0;
    PrintTarget("idle: 0 voluntary wake-ups, 0 CPU time", quiet,
        idle ? Format("%.0f switches, %.0f ms CPU", 1.0 * idle->voluntarySwitches, idle->cpuMs)
             : std::string("not measured"));
}

void PrintTargets(const Results& game, const Results& baseline)
{
    const double painted = Summarize(game.paintedMs).median;
    const double basePainted = Summarize(baseline.paintedMs).median;
    const double baseTyping = Summarize(baseline.typingMs).median;
    const double typing = Summarize(game.typingMs).median;
    const double reaction = Summarize(game.reactionMs).median;
    const double rss = Summarize(game.peakRssKiB).median;
    const double baseRss = Summarize(baseline.peakRssKiB).median;
    std::printf("\ntargets (game)\n");
    PrintTarget("start-up to painted <= 1.25 x baseline", painted <= 1.25 * basePainted,
        Format("%.3f x (%.2f ms)", painted / basePainted, painted));
    PrintTarget("typing latency <= 1.5 x baseline typing", typing <= 1.5 * baseTyping,
        Format("%.3f x (%.2f ms)", typing / baseTyping, typing));
    PrintTarget("reaction <= 2 x baseline typing", reaction <= 2 * baseTyping,
        Format("%.3f x (%.2f ms)", reaction / baseTyping, reaction));
    PrintTarget("peak RSS <= 1.3 x baseline", rss <= 1.3 * baseRss,
        Format("%.3f x (%.2f MiB)", rss / baseRss, rss / 1024));
    PrintIdleTarget(game);
}

// Accessibility on against off: the start and the idle cost unchanged, a little more memory.
void PrintAccessTargets(const Results& off, const Results& on)
{
    const double painted = Summarize(on.paintedMs).median;
    const double offPainted = Summarize(off.paintedMs).median;
    const double rss = Summarize(on.peakRssKiB).median;
    const double offRss = Summarize(off.peakRssKiB).median;
    std::printf("\ntargets (game with accessibility on, against off)\n");
    PrintTarget("start-up to painted <= off + 10 %", painted <= 1.1 * offPainted,
        Format("%.3f x (%.2f ms)", painted / offPainted, painted));
    PrintTarget("peak RSS <= off + 5 MiB", rss - offRss <= 5 * 1024,
        Format("+%.2f MiB (%.2f MiB)", (rss - offRss) / 1024, rss / 1024));
    PrintIdleTarget(on);
}

std::string Focus(const Results& r)
{
    return std::to_string(r.tookFocus) + "/" + std::to_string(r.runs);
}

} // namespace

void PrintReport(const std::string& heading, const Results& game, const Results& baseline,
    const Results* accessible)
{
    std::printf("%s\n\n", heading.c_str());
    if (accessible)
        PrintLine(
            "figure", "game (a11y off)", "baseline", "game/baseline", "game, a11y on", "on/off");
    else
        PrintLine("figure", "game", "baseline", "game/baseline");
    for (const Row& row : kRows) {
        const std::vector<double> values = row.values(game);
        const std::vector<double> base = row.values(baseline);
        if (accessible) {
            const std::vector<double> on = row.values(*accessible);
            PrintLine(row.name, Cell(values), Cell(base), Ratio(values, base), Cell(on),
                Ratio(on, values));
        } else {
            PrintLine(row.name, Cell(values), Cell(base), Ratio(values, base));
        }
    }
    PrintLine("took the focus itself", Focus(game), Focus(baseline), "",
        accessible ? Focus(*accessible) : "");
    PrintTargets(game, baseline);
    if (accessible)
        PrintAccessTargets(game, *accessible);
}
