// The application-modal error box, drawn by the program as the layer laid it out.
#pragma once

#include "components/backend.h"

class Fl_Window;

// Shows the box over owner (if any) and runs its own loop until the player dismisses it (OK,
// Enter, Space, Esc or the window manager's close box), reporting to `box` meanwhile.
void ShowBox(const backend::BoxLayout& layout, const Fl_Window* owner, backend::Box& box);
