// An X extension the toolkit asks for at start, for what the program never does.
//
// The toolkit asks the server for XFIXES while it opens the display (two round trips before the
// first paint), only to follow the clipboard's owner for its clipboard-change notifications,
// which the program never asks for: its pastes are its own (paste.cpp). The program defines the
// two functions the toolkit calls, and it comes first: told that the server has no XFIXES, the
// toolkit would poll the owner instead, but only while someone asks for those notifications,
// never. Nothing else in the program, its toolkit or the libraries they load calls them.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

extern "C" {

Bool XFixesQueryExtension(Display*, int*, int*) { return False; }

// For a server that has XFIXES only: never called.
void XFixesSelectSelectionInput(Display*, Window, Atom, unsigned long) { }

} // extern "C"
