// The input method, opened when the first key arrives instead of at start.
#pragma once

#include <X11/Xlib.h>

// Opens the toolkit's display without its input method, which the first key then opens.
void OpenDisplayDeferringInputMethod(Display* display);
