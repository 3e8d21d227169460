// Screen readers on X11: the accessibility module's bus as the X display names it, and the module
// started in the toolkit's event loop. The layer decides when (components/screen_reader.h).
#pragma once

#include "accessibility/contract.h"

#include <functional>
#include <string>

namespace x11::accessibility {

// The root window's AT_SPI_BUS, which the bus launcher sets; empty when there is none.
std::string BusAddress();
// Reports each change of it to `changed` from now on; a null `changed` stops.
void WatchBus(std::function<void()> changed);
// Loads the module and runs it in the toolkit's loop; null when none could be started.
::accessibility::Sink* Start(::accessibility::Program& program);
// The module leaves the bus; its hooks in the loop go.
void Stop();

} // namespace x11::accessibility
