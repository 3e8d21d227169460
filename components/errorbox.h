// The application-modal error box: a stop icon, the message and one OK button, laid out here for
// every platform; a platform draws it, or fills its system's own box from it.
#pragma once

#include "components/backend.h"

#include <string>
#include <vector>

struct ErrorBox {
    std::string caption;
    std::string message;
    std::vector<std::string> lines; // the message as the box shows it, line by line
};

// The box as designed: the classic dialog font at 96 pixels per inch, every size growing with
// the text on a denser screen. The message wraps at blanks where it can, never inside a
// character, to three quarters of the work area, and keeps as many lines as the work area holds;
// the box stands in the middle of the work area.
backend::BoxLayout LayOutBox(const ErrorBox& box, backend::Platform& platform);

// The text broken into lines no wider than maxWidth, by `width` of a line.
std::vector<std::string> WrapLines(
    const std::string& text, int maxWidth, const std::function<int(std::string_view)>& width);
