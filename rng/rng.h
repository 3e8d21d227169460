// The game's random number generator: a 64-bit linear congruential step seeded from the clock.
#pragma once

#include <cstdint>

// A broken-down local wall-clock time; month runs 1..12.
struct LocalTime {
    int year;
    int month;
    int day;
    int hour;
    int minute;
    int second;
};

// Whole seconds for a local time, counted the way the game has always seeded itself.
std::int64_t ClockCount(const LocalTime& t);

// Sets the state's low half to value and its high half to zero.
void Seed(std::uint32_t value);

// Advances the state one step and returns 0..2147483647.
std::int32_t NextRaw();

// Seeds with the low 32 bits of the current clock count.
void SeedFromClock();

// Returns NextRaw() % n; for n == 0 returns 0 without advancing.
std::int32_t DrawBelow(std::int32_t n);

// The local wall-clock time now, as the system's time zone has it. Defined by the platform that
// is linked in (backends/<platform>/clock.cpp), as the component layer's platform is.
LocalTime LocalTimeNow();

using LocalTimeSource = LocalTime (*)();

// Replaces the clock SeedFromClock reads, for tests; nullptr restores the system clock.
void SetLocalTimeSource(LocalTimeSource source);
