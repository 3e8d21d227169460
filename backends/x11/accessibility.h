// Screen readers on X11: the accessibility module is loaded when an accessibility bus runs and
// runs in the toolkit's event loop.
#pragma once

namespace x11::accessibility {

// The event loop is about to run: after the main window's first paint, look for an
// accessibility bus (unless NO_AT_BRIDGE=1), now or whenever one starts later.
void StartAfterFirstPaint();
// A window painted.
void Painted();
// The event loop ended: the module leaves the bus before the windows go.
void Stop();

} // namespace x11::accessibility
