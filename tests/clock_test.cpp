// The game's answer read from the system clock, on a clock fixed at the instants of
// tests/data/clock.tsv in their time zones: this test runs under libfaketime (FAKETIME_NO_CACHE,
// so each row sets its own instant), as the Windows program does in its window test.
#include "components/application.h"
#include "quillark/quillark.h"
#include "rng/rng.h"
#include "tests/support/fake_platform.h"
#include "tests/support/shared_data.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

TEST(SystemClock, TheAnswerAtAnInstantInAZoneIsTheOneEveryPlatformHides)
{
    ASSERT_NE(std::getenv("FAKETIME_NO_CACHE"), nullptr) << "run under libfaketime (ctest does)";
    for (const shared::ClockRow& row : shared::ClockRows()) {
        SCOPED_TRACE(std::to_string(row.instant) + " in " + row.zone);
        setenv("TZ", row.zone.c_str(), 1);
        tzset();
        setenv("FAKETIME", std::to_string(row.instant).c_str(), 1);
        // The clock stands at the instant, and the zone gives the local time of the table.
        const std::time_t now = std::time(nullptr);
        ASSERT_EQ(now, row.instant);
        std::tm local {};
        localtime_r(&now, &local);
        char text[32];
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
        EXPECT_EQ(text, row.localTime);

        fake::Screen() = {};
        Application->Initialize();
        SetLocalTimeSource(nullptr); // the system's clock, as the program reads it
        Application->CreateForm(Form1);
        EXPECT_EQ(Form1->facit->Text(), std::to_string(row.answer));
        Application->ReleaseForms();
        Form1 = nullptr;
    }
}

} // namespace
