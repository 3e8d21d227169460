// The close request a window manager's close box sends: a WM_PROTOCOLS client message carrying
// WM_DELETE_WINDOW. Shared by the tests and the benchmark, which both end the game this way.
#pragma once

#include <X11/Xlib.h>

namespace desktop {

inline void RequestClose(Display* display, Window window)
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
}

} // namespace desktop
