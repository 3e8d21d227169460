// Look-ups from a TContainer or a TControl to the FLTK widget that draws it. The X11 backend
// uses them, and so do the X11 window tests, to reach the widgets they press and read.
#pragma once

class Fl_Widget;
class Fl_Window;
class TContainer;
class TControl;

Fl_Window* WindowOf(const TContainer& window);
Fl_Widget* WidgetOf(const TControl& control);
