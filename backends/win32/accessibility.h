// Screen readers on Windows: the form's window and its controls answer MSAA (WM_GETOBJECT) from
// the layer's own description of them, and the layer's changes are announced as WinEvents.
#pragma once

// The layer's types come before the system's headers, which define some of their names.
#include "backends/win32/window.h"

namespace win32::accessibility {

// Messages the form's window posts to itself: work that must wait until the current handler
// has finished (a changed message line, a client's click).
constexpr UINT kAnnounce = WM_APP + 1; // w: the control's index
constexpr UINT kDoAction = WM_APP + 2; // w: the control's index

// Passes the layer's changes on as WinEvents from now on, until Stop (the event loop ended:
// the windows are about to go, and nothing is announced about their going).
void Start();
void Stop();

// The answer to WM_GETOBJECT for the form's window, or for one of its controls' windows;
// 0 when the system's own answer will do.
LRESULT AnswerForForm(HWND form, WPARAM flags, LPARAM object);
LRESULT AnswerForControl(HWND control, WPARAM flags, LPARAM object);

// The form's window runs the work posted above.
void Posted(HWND form, UINT message, WPARAM w);

} // namespace win32::accessibility
