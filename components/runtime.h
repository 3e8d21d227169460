// What every control and window reaches while the program runs: the platform, the one place
// where handlers run, and the observer of their changes. The application object provides them.
#pragma once

#include "components/backend.h"
#include "components/observer.h"

#include <functional>

namespace runtime {

backend::Platform& Platform();
// Runs one event's handler; an exception that escapes it is shown in the error box and the
// program goes on.
void Dispatch(const std::function<void()>& handler);
ControlObserver& Observer();

} // namespace runtime
