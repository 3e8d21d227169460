// The browser's clock at the instants of tests/data/clock.tsv in their time zones: node takes a
// new TZ at once, and a Date frozen at the row's instant stands for the browser's clock. The
// local times and the answers are those the desktop's clock test finds.
#include "backends/web/clock.h"
#include "components/application.h"
#include "quillark/quillark.h"
#include "rng/rng.h"
#include "tests/support/fake_platform.h"
#include "tests/support/shared_data.h"

#include <emscripten.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

std::string Text(const LocalTime& t)
{
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day,
        t.hour, t.minute, t.second);
    return text;
}

void SetZone(const std::string& zone)
{
    EM_ASM({ process.env.TZ = UTF8ToString($0); }, zone.c_str());
}

// Every new Date() and Date.now() reads the instant until ThawClock.
void FreezeClock(double milliseconds)
{
    EM_ASM(
        {
            const real = globalThis.RealDate || Date;
            globalThis.RealDate = real;
            globalThis.Date = class extends real {
                constructor(... args) { super(...(args.length ? args : [$0])); }
                static now() { return $0; }
            };
        },
        milliseconds);
}

void ThawClock()
{
    EM_ASM({
        if (globalThis.RealDate)
            globalThis.Date = globalThis.RealDate;
    });
}

class BrowserClock : public testing::Test {
protected:
    void TearDown() override
    {
        ThawClock();
        SetZone("UTC");
        SetLocalTimeSource(nullptr);
    }
};

TEST_F(BrowserClock, ReadsTheLocalTimeOfAnInstantInItsZone)
{
    for (const shared::ClockRow& row : shared::ClockRows()) {
        SCOPED_TRACE(std::to_string(row.instant) + " in " + row.zone);
        SetZone(row.zone);
        EXPECT_EQ(Text(web::LocalTimeAt(row.instant * 1000.0)), row.localTime);
        FreezeClock(row.instant * 1000.0);
        EXPECT_EQ(Text(LocalTimeNow()), row.localTime);
    }
}

TEST_F(BrowserClock, TheGameHidesTheAnswerEveryPlatformHides)
{
    for (const shared::ClockRow& row : shared::ClockRows()) {
        SCOPED_TRACE(std::to_string(row.instant) + " in " + row.zone);
        SetZone(row.zone);
        FreezeClock(row.instant * 1000.0);
        fake::Screen() = {};
        Application->Initialize();
        SetLocalTimeSource(nullptr); // the browser's own clock
        Application->CreateForm(Form1);
        EXPECT_EQ(Form1->facit->Text(), std::to_string(row.answer));
        Application->ReleaseForms();
        Form1 = nullptr;
    }
}

// time_t has 32 bits here: a clock read through it would stand in 1901 from 2038-01-19 on.
TEST_F(BrowserClock, ReadsDatesPast2038)
{
    struct Row {
        double instant; // seconds since 1970, UTC
        const char* zone;
        const char* local;
    };
    for (const Row& r : {
             Row { 2147483648.0, "UTC", "2038-01-19 03:14:08" }, // one past the 32-bit range
             Row { 2208988800.0, "UTC", "2040-01-01 00:00:00" },
             Row { 2224137600.0, "Europe/Berlin", "2040-06-24 10:00:00" }, // summer time
             Row { 4102444799.0, "Asia/Kolkata", "2100-01-01 05:29:59" },
         }) {
        SCOPED_TRACE(r.local);
        SetZone(r.zone);
        FreezeClock(r.instant * 1000.0);
        EXPECT_EQ(Text(LocalTimeNow()), r.local);
    }
}

} // namespace
