// Named resources embedded in the executable: window definitions and the icon.
#pragma once

#include <optional>
#include <string_view>

// Registers data under a name; the data must outlive the program (a string literal).
// Returns true so that it can initialise a static.
bool RegisterResource(std::string_view name, std::string_view data);
std::optional<std::string_view> FindResource(std::string_view name);
