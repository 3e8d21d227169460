// The application-modal error box: a stop icon, the message and one OK button.
#pragma once

#include <string>

// Shows the box and returns once the player dismisses it (OK, Enter, Space or Esc).
void ShowErrorBox(const std::string& caption, const std::string& message);
