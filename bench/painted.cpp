// Whether the measured window shows a complete paint, read from its pixels.
#include "painted.h"

namespace {

// Texts that every complete paint shows, in client coordinates.
constexpr Rect kTextProbes[] = {
    { 64, 24, 200, 20 }, // heading
    { 80, 112, 100, 14 }, // "Enter your value here"
    { 296, 112, 70, 14 }, // "Number of tries"
    { 68, 172, 65, 17 }, // "OK", inside the button's border
};
constexpr int kMinTextInk = 6;

} // namespace

bool WindowPainted(Watch& watch)
{
    for (const Rect& probe : kTextProbes) {
        if (watch.CountInk(probe) < kMinTextInk)
            return false;
    }
    return true;
}
