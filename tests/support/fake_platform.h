// A platform with no screen, for tests of the component layer and the game on any system:
// windows and controls kept in memory, text measured by a fixed rule, the keyboard focus and
// the error boxes recorded.
#pragma once

#include "components/backend.h"
#include "components/errorbox.h"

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
    std::vector<ErrorBox> boxes; // every error box shown, in order
    backend::ControlPeer* focus = nullptr;
};
State& Screen();

// The control that holds the keyboard focus, or null.
TControl* FocusedControl();
// Types text into a field at its caret, replacing the selection, as a player does.
void Type(TEdit& edit, const std::string& text);
// Sends a key to the form holding the focus, as the platform does for keys no control uses.
bool Key(KeyStroke::Key key, bool shift = false);
bool Letter(char letter, bool alt);

} // namespace fake
