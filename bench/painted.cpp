// Whether the measured window shows a complete paint, read from its pixels.
#include "painted.h"

bool WindowPainted(Watch& watch)
{
    for (const Rect& probe : kTextProbes) {
        if (watch.CountInk(probe) < kMinTextInk)
            return false;
    }
    return true;
}
