// A push button acts only when the mouse is released over it.
#pragma once

#include <FL/Fl.H>
#include <FL/Fl_Button.H>

// Call for FL_RELEASE before the toolkit's button sees it. The toolkit judges a release by the
// last drag it has handled, and it holds motion back until the queue is empty: a release that
// arrives together with the motion that left the button would still click it. The release
// event's own position decides instead.
inline void ReleaseOnlyOver(Fl_Button& button)
{
    if (!Fl::event_inside(&button))
        button.value(0);
}
