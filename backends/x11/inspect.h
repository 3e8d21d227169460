// The toolkit's widgets behind the layer's windows and controls, for the backend and for the
// tests that drive them.
#pragma once

class Fl_Widget;
class Fl_Window;
class TContainer;
class TControl;

Fl_Window* WindowOf(const TContainer& window);
Fl_Widget* WidgetOf(const TControl& control);
