// The local date and time in a browser: the fields of JavaScript's Date in the browser's time
// zone, read without time_t, which is 32 bits wide here and would run out in 2038.
#pragma once

// LocalTimeNow (rng/rng.h) is defined here for the browser: now, in its local time.

#include "rng/rng.h"

namespace web {

// The local time at an instant given in milliseconds since 1970-01-01 00:00 UTC.
LocalTime LocalTimeAt(double milliseconds);

} // namespace web
