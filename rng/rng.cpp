// The game's random number generator and the clock count that seeds it.
#include "rng/rng.h"

namespace {

std::uint64_t g_state = 0;

LocalTimeSource g_source = LocalTimeNow;

std::int64_t FloorMod(std::int64_t a, std::int64_t b)
{
    std::int64_t r = a % b;
    return r < 0 ? r + b : r;
}

// Days from 1970-01-01 in the proleptic Gregorian calendar.
std::int64_t DaysFromEpoch(std::int64_t year, int month, int day)
{
    // Count years from March so the leap day falls at the end of each counted year.
    const std::int64_t y = month <= 2 ? year - 1 : year;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yearOfEra = y - era * 400;
    const std::int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// 0 = Sunday.
int Weekday(std::int64_t year, int month, int day)
{
    return static_cast<int>(FloorMod(DaysFromEpoch(year, month, day) + 4, 7));
}

int FirstSunday(int year, int month) { return 1 + (7 - Weekday(year, month, 1)) % 7; }

int LastSunday(int year, int month, int lastDay) { return lastDay - Weekday(year, month, lastDay); }

// The fixed daylight-saving rule the game has always used, whatever the system's zone says.
bool IsDaylightSaving(const LocalTime& t)
{
    if (t.month > 4 && t.month < 10)
        return true;
    if (t.month == 4) {
        const int start = t.year <= 1986 ? LastSunday(t.year, 4, 30) : FirstSunday(t.year, 4);
        return t.day > start || (t.day == start && t.hour >= 2);
    }
    if (t.month == 10) {
        const int end = LastSunday(t.year, 10, 31);
        return t.day < end || (t.day == end && t.hour < 2);
    }
    return false;
}

} // namespace

std::int64_t ClockCount(const LocalTime& t)
{
    constexpr std::int64_t zoneOffset = 18000;
    // No range check: clamping years past 2038 to -1 made every later game hide the same number.
    std::int64_t count = DaysFromEpoch(t.year, t.month, t.day) * 86400 + t.hour * 3600
        + t.minute * 60 + t.second + zoneOffset;
    if (IsDaylightSaving(t))
        count -= 3600;
    return count;
}

void Seed(std::uint32_t value) { g_state = value; }

std::int32_t NextRaw()
{
    g_state = g_state * 0x0000015A00004E35u + 1;
    return static_cast<std::int32_t>((g_state >> 32) & 0x7FFFFFFF);
}

void SeedFromClock() { Seed(static_cast<std::uint32_t>(ClockCount(g_source()))); }

std::int32_t DrawBelow(std::int32_t n)
{
    if (n == 0)
        return 0;
    return NextRaw() % n;
}

void SetLocalTimeSource(LocalTimeSource source) { g_source = source ? source : LocalTimeNow; }
