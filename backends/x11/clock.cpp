// The local wall-clock time on a POSIX system: its time zone (TZ, else /etc/localtime).
#include "rng/rng.h"

#include <ctime>

LocalTime LocalTimeNow()
{
    std::time_t now = std::time(nullptr);
    std::tm tm {};
    localtime_r(&now, &tm);
    return { tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec };
}
