// The application-modal error box: a stop icon, the message and one OK button.
#pragma once

#include <string>

// Shows the box and returns once the player dismisses it (OK, Enter, Space or Esc).
void ShowErrorBox(const std::string& caption, const std::string& message);

// The box on screen now, if any: what it says. Lets a caller that runs inside the box's own
// event loop (a timer) see what the player sees.
struct ErrorBoxContents {
    std::string caption;
    std::string message;
};
const ErrorBoxContents* ShownErrorBox();
