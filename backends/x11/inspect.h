// The FLTK widget that realises a window or a control. The X11 backend finds its widgets through
// these, and the X11 window tests use them to reach what they drive and read.
#pragma once

class Fl_Widget;
class Fl_Window;
class TContainer;
class TControl;

Fl_Window* WindowOf(const TContainer& window);
Fl_Widget* WidgetOf(const TControl& control);
