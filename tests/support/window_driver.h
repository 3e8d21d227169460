// Drives a real window on the test's X display with XTest key and mouse events.
#pragma once

#include "components/control.h"
#include "components/errorbox.h"
#include "components/form.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace driver {

enum Modifier : unsigned { NoModifier = 0, WithShift = 1, WithAlt = 2, WithCtrl = 4 };

// Opens the display and the layer once per test program. From then on an error box that
// opens while no WhileModal or ExpectedBoxes expects one fails the test at once, naming its
// text, and is closed so that the test goes on instead of waiting in the box's loop.
void Initialize();

// Error boxes are expected while one of these lives.
class ExpectedBoxes {
public:
    ExpectedBoxes();
    ~ExpectedBoxes();
    ExpectedBoxes(const ExpectedBoxes&) = delete;
    ExpectedBoxes& operator=(const ExpectedBoxes&) = delete;
};

// Shows the form, waits until it is mapped and has the keyboard focus.
void ShowAndFocus(TForm& form);

// Sends one key (an X keysym such as XK_Tab or 'a') with modifiers, then lets the program
// handle it.
void Key(unsigned long keysym, unsigned modifiers = NoModifier);
// Types text character by character ('a'-'z', 'A'-'Z', '0'-'9', space and common symbols).
void Type(std::string_view text);
// Clicks the left button at a point of the form's client area, or at a control's centre.
void ClickAt(TForm& form, int x, int y);
void Click(TControl& control);
// Presses the left button at a point of the form's client area, moves to another point (which
// may lie outside the window) and releases there, all sent at once as a quick hand does, so
// that the last motion and the release arrive together; then lets the program handle them.
void PressMoveRelease(TForm& form, int fromX, int fromY, int toX, int toY);
// Clicks the middle button at a control's centre (pastes the primary selection into a field).
void MiddleClick(TControl& control);

// Handles every event that has arrived.
void Pump();

// Runs check inside the next modal loop that opens (a box shown by a handler), then sends
// the key that closes it. Returns false if no modal loop opened while action ran.
bool WhileModal(const std::function<void()>& action, const std::function<void()>& check,
    unsigned long closingKey);

// The error box that action opens, as the box was given it, closed with Enter; nothing when
// no box opens.
std::optional<ErrorBox> ErrorBoxDuring(const std::function<void()>& action);

// The error box on screen now as the player sees it, read over a connection of the test's
// own: the title a window manager reads (_NET_WM_NAME) and how much of expectedText the box's
// pixels show in the dialog font. Waits up to five seconds for the whole text to be drawn.
// Call from a WhileModal check.
struct SeenBox {
    std::string title;
    std::string text;
};
SeenBox LookAtErrorBox(const std::string& expectedText);

// The toolkit's widget holding the keyboard focus, as a control of the form, or nullptr.
TControl* FocusedControl(TForm& form);

// The pixel colour at a point of the form's client area, as 0xRRGGBB.
unsigned long PixelAt(TForm& form, int x, int y);

// Handles events until done() holds; false if it still does not after five seconds (more
// when QUILLARK_TEST_SLOWDOWN is set).
bool WaitFor(const std::function<bool()>& done);

// Sends the form's window the close request that a window manager's close box sends
// (a WM_PROTOCOLS client message carrying WM_DELETE_WINDOW), then lets the program handle it.
void RequestClose(TForm& form);

} // namespace driver
