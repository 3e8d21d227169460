// Whether the measured window shows a complete paint, read from its pixels.
#pragma once

#include "watch.h"

// True when every text that a complete paint shows is there: the heading, both captions under
// the fields and the OK button's caption. The root is white and the window grey, so dark pixels
// in those places mean drawn text; a window whose background alone is filled does not pass.
bool WindowPainted(Watch& watch);

// Those texts' places in client coordinates, and the dark pixels each must hold at least.
inline constexpr Rect kTextProbes[] = {
    { 64, 24, 200, 20 }, // heading
    { 80, 112, 100, 14 }, // "Enter your value here"
    { 296, 112, 70, 14 }, // "Number of tries"
    { 68, 172, 65, 17 }, // "OK", inside the button's border
};
inline constexpr int kMinTextInk = 6;
