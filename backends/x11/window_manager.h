// What window managers read from the program's top-level windows, set as the X11 conventions
// (ICCCM, EWMH) ask: the toolkit's own settings are misread by some window managers.
#pragma once

#include <string>

class Fl_Window;

// Names in the title bar and on the taskbar entry: WM_NAME and WM_ICON_NAME as Latin-1 STRING
// or COMPOUND_TEXT, _NET_WM_NAME and _NET_WM_ICON_NAME in UTF-8.
void SetWindowNames(Fl_Window& window, const std::string& name, const std::string& iconName);

// The window's position is that of its frame's top-left corner (north-west gravity), not
// that of its inside; the size limits are the window's (a maximum of 0 is none).
void PlaceFrameAtPosition(
    Fl_Window& window, int minWidth, int minHeight, int maxWidth, int maxHeight);

// A modal dialog of owner: no taskbar entry, no minimise or maximise box, kept above owner.
void MarkAsModalDialog(Fl_Window& dialog, const Fl_Window* owner);
