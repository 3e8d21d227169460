// Tests for the random number generator and the clock count that seeds it.
#include "rng/rng.h"

#include <gtest/gtest.h>

#include <ctime>
#include <vector>

namespace {

struct ClockRow {
    LocalTime time;
    std::int64_t count;
};

// Local day number d from 1970-01-01; count = d * 86400 + seconds of day + 18000, minus 3600 in
// daylight-saving time. Sundays have (d + 4) mod 7 == 0.
const ClockRow kClockRows[] = {
    // d = 19675; 61200 + 800 s; in November, so standard time.
    { { 2023, 11, 14, 17, 13, 20 }, 1700000000 },
    // Leap day, d = 11016: 951782400 + 43200 + 18000.
    { { 2000, 2, 29, 12, 0, 0 }, 951843600 },
    // Saturday before the first Sunday of April 2023, d = 19448.
    { { 2023, 4, 1, 12, 0, 0 }, 1680368400 },
    // First Sunday of April 2023, d = 19449, 1680393600 + seconds of day + 18000 (- 3600).
    { { 2023, 4, 2, 1, 59, 59 }, 1680418799 },
    { { 2023, 4, 2, 2, 0, 0 }, 1680415200 },
    // Last Sunday of October 2023, d = 19659, 1698537600 + seconds of day + 18000 (- 3600).
    { { 2023, 10, 29, 1, 59, 59 }, 1698559199 },
    { { 2023, 10, 29, 2, 0, 0 }, 1698562800 },
    // April 1st 2001 is itself the first Sunday, d = 11413: 986083200 + 43200 + 18000 - 3600.
    { { 2001, 4, 1, 12, 0, 0 }, 986140800 },
    // 1986 still starts on the last Sunday of April: the first Sunday (d = 5939) is standard time.
    { { 1986, 4, 6, 12, 0, 0 }, 513190800 },
    // Last Sunday of April 1986, d = 5960, 514944000 + seconds of day + 18000 (- 3600).
    { { 1986, 4, 27, 1, 59, 59 }, 514969199 },
    { { 1986, 4, 27, 2, 0, 0 }, 514965600 },
    // 1987 starts on the first Sunday of April, d = 6303: 544579200 + 7200 + 18000 - 3600.
    { { 1987, 4, 5, 2, 0, 0 }, 544600800 },
    // Old lower end.
    { { 1970, 1, 1, 0, 0, 0 }, 18000 },
    // Old upper end, d = 24854: 2147385600 + 80047 (80048) + 18000.
    { { 2038, 1, 18, 22, 14, 7 }, 2147483647 },
    { { 2038, 1, 18, 22, 14, 8 }, 2147483648 },
    // Before 1970: d = -1 gives -86400 + 18000.
    { { 1969, 12, 31, 0, 0, 0 }, -68400 },
    // Last Sunday of October 1969, d = -67: -5788800 + seconds of day + 18000 (- 3600).
    { { 1969, 10, 26, 1, 59, 59 }, -5767201 },
    { { 1969, 10, 26, 2, 0, 0 }, -5763600 },
    // 2100 is no leap year: d = 47482 + 59 for March 1st.
    { { 2100, 3, 1, 0, 0, 0 }, 4107560400 },
    // Summer 2100, d = 47666: 4118342400 + 43200 + 18000 - 3600.
    { { 2100, 7, 4, 12, 0, 0 }, 4118400000 },
    // One second past 2^32, d = 49710: 4294944000 + 5297 + 18000.
    { { 2106, 2, 7, 1, 28, 17 }, 4294967297 },
};

LocalTime g_fakeNow {};

LocalTime FakeNow() { return g_fakeNow; }

} // namespace

TEST(Rng, GeneratorSequences)
{
    struct Row {
        std::uint32_t seed;
        std::vector<std::int32_t> outputs;
    };
    const Row rows[] = {
        { 1, { 346, 13854878, 1621890440 } },
        { 0, { 0 } },
        { 0xFFFFFFFFu, { 19674 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.seed);
        Seed(row.seed);
        for (std::int32_t expected : row.outputs)
            EXPECT_EQ(NextRaw(), expected);
    }
}

TEST(Rng, SeedClearsTheHighHalf)
{
    Seed(0xFFFFFFFFu);
    for (int i = 0; i < 10; ++i)
        NextRaw();
    Seed(1);
    EXPECT_EQ(NextRaw(), 346);
}

TEST(Rng, OutputsStayNonNegative)
{
    Seed(0xFFFFFFFFu);
    for (int i = 0; i < 10000; ++i)
        ASSERT_GE(NextRaw(), 0) << "step " << i;
}

TEST(Rng, DrawBelow)
{
    // Seed(1) yields 346, 13854878, 1621890440; draws of zero must not consume any of them.
    Seed(1);
    EXPECT_EQ(DrawBelow(0), 0);
    EXPECT_EQ(DrawBelow(100), 46);
    EXPECT_EQ(DrawBelow(0), 0);
    EXPECT_EQ(DrawBelow(1000), 878);
    EXPECT_EQ(DrawBelow(7), 2);
}

TEST(Clock, CountForLocalTimes)
{
    for (const ClockRow& row : kClockRows) {
        const LocalTime& t = row.time;
        SCOPED_TRACE(testing::Message() << t.year << '-' << t.month << '-' << t.day << ' ' << t.hour
                                        << ':' << t.minute << ':' << t.second);
        EXPECT_EQ(ClockCount(t), row.count);
    }
}

TEST(Clock, SeedFromClockTakesTheLowBits)
{
    SetLocalTimeSource(FakeNow);
    for (const ClockRow& row : kClockRows) {
        const LocalTime& t = row.time;
        SCOPED_TRACE(testing::Message() << t.year << '-' << t.month << '-' << t.day << ' ' << t.hour
                                        << ':' << t.minute << ':' << t.second);
        g_fakeNow = t;
        SeedFromClock();
        const std::int32_t drawn = NextRaw();
        Seed(static_cast<std::uint32_t>(row.count));
        EXPECT_EQ(drawn, NextRaw());
    }
    SetLocalTimeSource(nullptr);
}

TEST(Clock, NullSourceReadsTheSystemClock)
{
    SetLocalTimeSource(FakeNow);
    g_fakeNow = { 2000, 1, 1, 0, 0, 0 };
    SetLocalTimeSource(nullptr);
    // Retry when the second ticks over between the two readings.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const std::time_t before = std::time(nullptr);
        SeedFromClock();
        const std::int32_t drawn = NextRaw();
        if (std::time(nullptr) != before)
            continue;
        std::tm tm {};
        localtime_r(&before, &tm);
        const LocalTime now { tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
            tm.tm_sec };
        Seed(static_cast<std::uint32_t>(ClockCount(now)));
        EXPECT_EQ(drawn, NextRaw());
        return;
    }
    FAIL() << "the clock kept ticking between readings";
}
