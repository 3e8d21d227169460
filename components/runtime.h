// What every control and window reaches while the program runs: the platform, the one place
// where handlers run, the observer of their changes, and the program's state they depend on.
// The application object provides them.
#pragma once

#include "accessibility/contract.h"
#include "components/backend.h"
#include "components/observer.h"

#include <functional>
#include <string>

class PasteTransfers;
class TContainer;
class TControl;

namespace runtime {

backend::Platform& Platform();
// Runs one event's handler; an exception that escapes it is shown in the error box and the
// program goes on.
void Dispatch(const std::function<void()>& handler);
ControlObserver& Observer();
// What a screen reader knows of a control or a window.
accessibility::Node& NodeFor(TControl& control);
accessibility::Node& NodeFor(TContainer& window);

// The program's title: its file's name, as the error box and the taskbar show it.
const std::string& Title();
// A modal box is up: the windows take no input meanwhile.
bool BoxUp();
// A window closed, or painted.
void Closed(TContainer& window);
void Painted();
// The pastes on their way into fields.
PasteTransfers& Pastes();

} // namespace runtime
