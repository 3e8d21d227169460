// The toolkit's widgets behind the layer's windows and controls on X11, which the window tests
// press and read.
#pragma once

#include "components/control.h"

#include <FL/Fl_Window.H>

inline Fl_Window* WindowOf(const TContainer& window)
{
    return dynamic_cast<Fl_Window*>(&window.Peer());
}

inline Fl_Widget* WidgetOf(const TControl& control)
{
    return dynamic_cast<Fl_Widget*>(control.Peer());
}
