// Screen readers on Windows: the form's window and its controls answer MSAA (WM_GETOBJECT) from
// the layer's own description of them (window.h names what the windows call), and the layer's
// changes are announced as WinEvents.
#pragma once

namespace win32::accessibility {

// Passes the layer's changes on as WinEvents from now on, until Stop (the event loop ended:
// the windows are about to go, and nothing is announced about their going).
void Start();
void Stop();

} // namespace win32::accessibility
