// Text pasted from the X clipboard or primary selection, received by the program itself: the
// toolkit's own reception trims trailing blanks, reads whatever another client announces, and
// holds a whole transfer however large. The layer runs the transfers (components/paste.h); this
// speaks the selection protocol.
#pragma once

#include "components/backend.h"

#include <memory>

class Fl_Widget;

enum class PasteSource { Clipboard, Primary };

// A request for the selection's text into the requestor's window, asked at the time of the key
// or click being handled; null when the window is not shown.
std::unique_ptr<backend::PasteRequest> NewPasteRequest(Fl_Widget& requestor, PasteSource source);

// Whether the key event being handled is one with which the toolkit's text field would paste
// the clipboard: Ctrl+V, Ctrl+Shift+V or Shift+Insert.
bool IsPasteKey();
