// Text pasted from the X clipboard or primary selection, received by the layer itself: the
// toolkit's own reception trims trailing blanks and crashes on very large transfers.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

class Fl_Widget;

enum class PasteSource { Clipboard, Primary };

// Asks the selection's owner for its text. When it has arrived, deliver runs with it: valid
// UTF-8, at most maxBytes long, cut between characters. Nothing runs when there is no text.
// A new request replaces one still under way.
void RequestPaste(Fl_Widget& requestor, PasteSource source, std::size_t maxBytes,
    std::function<void(const std::string&)> deliver);
