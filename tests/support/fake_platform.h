// A platform with no screen, for tests of the component layer and the game on any system:
// windows and controls kept in memory, text measured by a fixed rule, the keyboard focus, the
// error boxes and the loop recorded, a clock that moves only when a test moves it, and a loop
// that never blocks (Run returns at once, as a page's does).
#pragma once

#include "components/backend.h"
#include "components/errorbox.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

class TControl;
class TEdit;

namespace fake {

// Text is 6 pixels a character wide, and a line is 13 pixels tall at the designed 11-pixel
// font, in proportion otherwise.
int TextWidth(std::string_view text);
int TextHeight(const TFont& font);

struct State {
    int dpi = 96;
    TRect workArea { 0, 0, 1024, 768 };
    backend::FrameExtents frame; // round every window
    int windowLeft = 0, windowTop = 0; // where the last window's frame was placed
    std::vector<ErrorBox> boxes; // every error box shown, in order
    std::vector<backend::BoxLayout> layouts; // and how the layer laid each out
    // Boxes are dismissed as soon as they show, unless a test holds them (DismissBox); a held
    // box has the keyboard, as a real one does.
    bool holdBoxes = false;
    backend::ControlPeer* focus = nullptr;
    int fieldLimit = 0; // the last limit a field was given
    int runs = 0, quits = 0; // calls of Platform::Run and Platform::Quit
    // The accessibility module's hooks: the bus the system names, and the sink a start gives.
    std::string busAddress;
    accessibility::Sink* module = nullptr;
    accessibility::Program* program = nullptr; // what the module was started with
    int moduleStarts = 0, moduleStops = 0;
    std::function<void()> busWatcher; // while the layer watches the bus
    // What the desktop session says, and how often the layer asked it for the bus's address.
    backend::SessionAccessibility session;
    std::function<void()> sessionWatcher; // while the layer listens to the session
    int sessionAsks = 0;
};
State& Screen();

// The boxes shown and not yet dismissed; DismissBox dismisses the top one, as OK does.
int HeldBoxes();
void DismissBox();

// The clock the timers follow: it moves only here, and the timers due meanwhile run in turn.
void AdvanceTime(std::chrono::milliseconds by);
int PendingTimers();

// The control that holds the keyboard focus, or null.
TControl* FocusedControl();
// Types text into a field at its caret, replacing the selection, as a player does.
void Type(TEdit& edit, const std::string& text);
// Sends a key to the form holding the focus, as the platform does for keys no control uses.
bool Key(KeyStroke::Key key, bool shift = false);
bool Letter(char letter, bool alt);

} // namespace fake
