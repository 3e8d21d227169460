// The local wall-clock time on Windows: the system's own time zone, as every program there has it.
#include "rng/rng.h"

#include <windows.h>

LocalTime LocalTimeNow()
{
    SYSTEMTIME t;
    GetLocalTime(&t);
    return { t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond };
}
