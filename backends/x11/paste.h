// Text pasted from the X clipboard or primary selection, received by the layer itself: the
// toolkit's own reception trims trailing blanks, reads whatever another client announces, and
// holds a whole transfer however large.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

class Fl_Widget;

enum class PasteSource { Clipboard, Primary };

// Asks the selection's owner for its text. When it has arrived, deliver runs with it: valid
// UTF-8, at most maxBytes long, cut between characters. Nothing runs when there is no text.
// A transfer ends with what has arrived once it holds maxBytes (the rest is never read), or
// when its owner has sent nothing for a few seconds. A request made while another is under way
// waits for it and starts after it; a later one takes the place of one still waiting.
void RequestPaste(Fl_Widget& requestor, PasteSource source, std::size_t maxBytes,
    std::function<void(const std::string&)> deliver);

// Whether the key event being handled is one with which the toolkit's text field would paste
// the clipboard: Ctrl+V, Ctrl+Shift+V or Shift+Insert.
bool IsPasteKey();
