// What the desktop session says of accessibility, listened to from the toolkit's loop
// (session_bus.h has the conversation).
#pragma once

#include "backends/x11/session_bus.h"

#include <functional>

namespace x11::session {

// Starts listening to the session (connecting to its bus the first time): `changed` is called
// whenever Current() may answer otherwise. A null `changed` stops and closes.
void Watch(std::function<void()> changed);
SessionStatus Current();
// Asks for the accessibility bus's address anew; it comes as a change.
void AskAddress();

} // namespace x11::session
