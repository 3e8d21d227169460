// The application-modal error box: a stop icon, the message and one OK button.
#pragma once

#include <string>
#include <vector>

struct ErrorBox {
    std::string caption;
    std::string message;
    // The message as the platform drew it, line by line (empty where the system draws the box).
    std::vector<std::string> lines;
};
