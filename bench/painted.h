// Whether the measured window shows a complete paint, read from its pixels.
#pragma once

#include "watch.h"

// True when every text that a complete paint shows is there: the heading, both captions under
// the fields and the OK button's caption. The root is white and the window grey, so dark pixels
// in those places mean drawn text; a window whose background alone is filled does not pass.
bool WindowPainted(Watch& watch);
