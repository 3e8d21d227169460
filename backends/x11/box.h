// The application-modal error box, drawn by the program.
#pragma once

class Fl_Window;
struct ErrorBox;

// Shows the box over owner (if any), fills in the lines it draws, and returns once the player
// dismisses it (OK, Enter, Space, Esc or the window manager's close box). Its text, icon and
// button grow with the screen's density as windows do.
void ShowErrorBox(ErrorBox& box, const Fl_Window* owner);
