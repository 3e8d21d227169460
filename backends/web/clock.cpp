// The local date and time from JavaScript's Date, which counts in doubles of milliseconds and
// knows the browser's zone and its daylight-saving rules.
#include "backends/web/clock.h"

#include <emscripten.h>

#include <cmath>

namespace {

// NaN reads the clock now; fields: year, month 1..12, day, hour, minute, second.
EM_JS(void, qk_read_local_time, (double milliseconds, int* fields), {
    const date = Number.isNaN(milliseconds) ? new Date() : new Date(milliseconds);
    const values = [
        date.getFullYear(), date.getMonth() + 1, date.getDate(), date.getHours(), date.getMinutes(),
        date.getSeconds()
    ];
    for (let i = 0; i < values.length; i++)
        HEAP32[(fields >> 2) + i] = values[i];
});

LocalTime Read(double milliseconds)
{
    int f[6] = {};
    qk_read_local_time(milliseconds, f);
    return { f[0], f[1], f[2], f[3], f[4], f[5] };
}

} // namespace

LocalTime LocalTimeNow() { return Read(std::nan("")); }

namespace web {

LocalTime LocalTimeAt(double milliseconds) { return Read(milliseconds); }

} // namespace web
