// The figures gathered for one program, and the table that sets the game beside the baseline.
#pragma once

#include "process.h"

#include <optional>
#include <string>
#include <vector>

struct IdleCost {
    double cpuMs = 0;
    long long voluntarySwitches = 0;
};

// Everything measured for one program over the counted runs.
struct Results {
    std::vector<double> mappedMs;
    std::vector<double> paintedMs;
    std::vector<double> startCpuMs;
    std::vector<double> typingMs;
    std::vector<double> firstKeyMs; // the first digit of each run, also in typingMs
    std::vector<double> reactionMs;
    std::vector<double> peakRssKiB;
    Footprint footprint;
    std::optional<IdleCost> idle;
    int runs = 0;
    int tookFocus = 0;
};

// Prints `heading`, the comparison table and whether each target is met; with `accessible`
// (the game with accessibility on, `game` then having it off) also its column and targets.
void PrintReport(const std::string& heading, const Results& game, const Results& baseline,
    const Results* accessible = nullptr);
