// What a platform provides to the component layer: native windows and controls, the event loop,
// the error box, text measurement and the screen's density. Each platform realises it once
// (backends/x11, backends/win32) and is chosen by linking it in; the layer above decides every
// rule and asks the platform only to show and report.
#pragma once

#include "components/types.h"

#include <memory>
#include <string>
#include <string_view>

class TBitBtn;
class TEdit;
class TForm;
class TLabel;
class TShape;
struct ErrorBox;

// A key that the focused control did not use, as the dialog keyboard sees it.
struct KeyStroke {
    enum Key { Tab, Enter, Escape, Left, Right, Up, Down, Other } key = Other;
    char letter = 0; // the key's letter or digit, upper case; 0 for any other key
    bool shift = false, ctrl = false, alt = false;
};

namespace backend {

// A control's native side. It draws the control from the control's own properties and reports
// the player's doings (focus, edits, clicks) back to it.
class ControlPeer {
public:
    virtual ~ControlPeer() = default;
    virtual void SetBounds(const TRect& bounds) = 0; // in the window's client area
    virtual void SetVisible(bool visible) = 0;
    virtual void Repaint() = 0;
    virtual void TakeFocus() = 0;
    virtual bool HasFocus() const = 0;
};

// A one-line text field. Positions are byte offsets into the UTF-8 text.
class EditPeer : public ControlPeer {
public:
    virtual std::string Text() const = 0;
    // Sets the text without reporting an edit; the caret goes to the end.
    virtual void SetText(std::string_view text) = 0;
    virtual int Caret() const = 0;
    virtual int Anchor() const = 0; // the other end of the selection; the caret when none
    virtual void Select(int anchor, int caret) = 0;
    // Replaces bytes [from, to) as if typed: the edit is reported as the player's.
    virtual void Replace(int from, int to, std::string_view text) = 0;
    virtual void SetFont(const TFont& font) = 0;
};

// A top-level window: the client area holds the controls.
class WindowPeer {
public:
    virtual ~WindowPeer() = default;
    virtual void SetCaption(const std::string& caption) = 0;
    virtual void SetPosition(int left, int top) = 0; // of the frame's top-left corner
    virtual void SetClientSize(int width, int height) = 0;
    virtual void SetColor(TColor color) = 0;
    // The player may resize it; the controls keep their places.
    virtual void SetSizeable(bool sizeable) = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    // Shown and not closed, also while minimised or on another workspace.
    virtual bool Showing() const = 0;
    virtual bool HasKeyboard() const = 0;
    virtual TRect ScreenBounds() const = 0; // the client area on the screen

    virtual std::unique_ptr<ControlPeer> CreateLabel(TLabel& label) = 0;
    virtual std::unique_ptr<EditPeer> CreateEdit(TEdit& edit) = 0;
    virtual std::unique_ptr<ControlPeer> CreateShape(TShape& shape) = 0;
    virtual std::unique_ptr<ControlPeer> CreateButton(TBitBtn& button) = 0;
};

// The error box while it shows, for a screen reader.
class ErrorBoxPeer {
public:
    enum class Part { Window, Icon, Message, Ok };
    virtual TRect ScreenBounds(Part part) const = 0;
    virtual bool HasFocus(Part part) const = 0;
    virtual bool Active() const = 0;
    virtual void PressOk() = 0;
    virtual void FocusOk() = 0;

protected:
    ~ErrorBoxPeer() = default;
};

class Platform {
public:
    virtual ~Platform() = default;

    // Opens the display (or says which one it could not open and exits with status 1) and makes
    // the fonts and the program's icon known.
    virtual void Open() = 0;
    // The program file's path with its folders separated by '/', as UTF-8 bytes (a file name
    // may hold any bytes).
    virtual std::string ProgramPath() const = 0;
    // The character in lower case by Unicode's own mapping, never the player's locale.
    virtual char32_t LowerCase(char32_t c) const = 0;

    virtual std::unique_ptr<WindowPeer> CreateFormWindow(TForm& form) = 0;

    // The event loop: LoopStarts once before the first wait, WaitForEvents until the main
    // window closes (each call handles what has arrived, or waits for it), LoopEnded once.
    virtual void LoopStarts() = 0;
    virtual void WaitForEvents() = 0;
    virtual void LoopEnded() = 0;

    // Shows the modal error box over owner (if any) and returns once the player dismissed it.
    // The platform fills in box.lines as it draws them.
    virtual void ShowErrorBox(ErrorBox& box, TForm* owner) = 0;

    // The pixels per inch the desktop asks for.
    virtual int ScreenDpi() = 0;
    virtual int TextWidth(const TFont& font, std::string_view text) = 0;
    virtual int TextHeight(const TFont& font) = 0; // a line's height, also that of "0"
};

// Defined by the backend that is linked in.
std::unique_ptr<Platform> CreatePlatform();

} // namespace backend
