// The contract between the component layer and a platform, both ways, whole. A platform
// (backends/x11, backends/win32, backends/web) realises the second half once; the layer decides
// every rule (keys, limits, pastes, the faces of buttons and boxes, modality) and asks a platform
// only to show and to report. A newcomer adding a platform reads this header, then the checklist
// at the top of a backend's platform.cpp; docs/ARCHITECTURE.md walks through one.
//
// Nothing here may block: a page in a browser cannot wait. A desktop platform may keep a
// blocking loop inside Platform::Run and a nested one inside its error box, as long as it
// reports what happens as a page would.
//
// Every call up goes to an object the layer handed down: a window's owner, a control's, the
// box's, a paste's. Each says whether a platform must make it (required) or may leave it out
// (optional), and what the layer does then. What a platform provides is marked the same way;
// the optional parts have bodies that do the sensible nothing.
#pragma once

#include "accessibility/contract.h"
#include "components/types.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// A key that went down, in the layer's terms; the platform translates its system's key.
struct KeyStroke {
    enum Key { Tab, Enter, Escape, Left, Right, Up, Down, Space, Other } key = Other;
    char letter = 0; // A-Z or 0-9 for a letter or digit key, whatever the shift state; else 0
    bool shift = false, ctrl = false, alt = false;
};

namespace backend {

class BoxPeer;
class PasteRequest;

// ============================================== The layer, as a platform sees it: the calls up

// What every control's owner offers its native side.
class Control {
public:
    // Required: the keyboard focus arrived at the control's native side, however it came.
    virtual void FocusArrived() = 0;
    // Required: asked for each key before the native control sees it. True: the control keeps
    // it (its native side types it, moves the caret, presses itself on Space); false: the key
    // goes to the window's DialogKey and never to the native control.
    virtual bool Keeps(const KeyStroke& key) const = 0;
    // False while a modal box is up. Input that a native control would handle by itself (a
    // message another program sends it, say) must not reach it then; the layer refuses what
    // reaches it through these calls.
    virtual bool Reachable() const = 0;
    // The control's name in its window's definition, unique in its window (a page's element id).
    virtual const std::string& Name() const = 0;
    // The control's place in its window's client area, whether it shows, its font, what shows
    // around it (its window's colour), and the control as a screen reader knows it.
    virtual const TRect& Bounds() const = 0;
    virtual bool Visible() const = 0;
    virtual const TFont& Font() const = 0;
    virtual TColor Background() const = 0;
    virtual accessibility::Node& Accessible() = 0;

protected:
    ~Control() = default;
};

// A line of plain text: no '&' underline, no markup.
class Label : public virtual Control {
public:
    virtual const std::string& Caption() const = 0;
    // The window's heading (a page's heading element): a label in a bold font larger than its
    // window's that carries no message.
    virtual bool Heading() const = 0;

protected:
    ~Label() = default;
};

// A filled shape outlined in black; the face is in the control's own coordinates.
struct ShapeFace {
    TColor fill = clWhite;
    bool circle = false;
    TRect outline; // the rectangle, or the circle's square: the largest centred one
};

class Shape : public virtual Control {
public:
    virtual ShapeFace Face() const = 0;

protected:
    ~Shape() = default;
};

// What a push button shows, in its own coordinates: a black frame round it while Enter would
// press it, the raised or pushed bevel inside, the glyph and the caption centred together (4
// pixels apart, both 1 pixel right and down while pushed), the letter after '&' underlined, and
// a dotted frame round the caption while it has the focus. On a denser screen the glyph and its
// gap grow by a whole factor: each of the glyph's pixels is a square of glyphScale pixels a
// side, and together they fill glyphPlace (glyph->width and height times glyphScale).
struct ButtonFace {
    bool defaultFrame = false; // 1 pixel round the whole button
    TRect bevel;
    bool pushed = false;
    const Glyph* glyph = nullptr;
    TRect glyphPlace;
    int glyphScale = 1;
    TFont font;
    std::string caption; // as shown: without the '&' marks
    std::string marked; // as defined: with them, for a system that draws them itself
    TRect text; // where the caption is drawn: its measured width, a line's height
    bool underline = false; // under the letter after '&', from and to these columns, inclusive
    int underlineFrom = 0, underlineTo = 0;
    bool focusFrame = false;
    TRect focus;
};

class Button : public virtual Control {
public:
    // Required: a click, Space, a screen reader's press.
    virtual void Pressed() = 0;
    // pushed and focused: the native button's state now.
    virtual ButtonFace Face(bool pushed, bool focused) const = 0;
    // The caption as defined (with '&'): a screen reader names the button's window by it.
    virtual const std::string& Caption() const = 0;

protected:
    ~Button() = default;
};

// A one-line text field. Positions are byte offsets into the UTF-8 text.
class Field : public virtual Control {
public:
    // Required: the player changed the text (typed, deleted, cut, undone); also when the
    // platform is unsure, as the layer compares.
    virtual void Edited() = 0;
    // Optional: the player moved the caret or the selection without changing the text;
    // `selection`: the selected text changed as well. Without it a screen reader hears of the
    // caret only with edits.
    virtual void CaretMoved(bool selection) = 0;
    // Required where the platform pastes: the text a paste offers, whole; the layer inserts what
    // the paste rule lets in. The native control must not paste by itself.
    virtual void Pasted(std::string_view offered) = 0;
    // Optional, for a system whose clipboard answers later, in pieces (X11 selections): the
    // layer runs one transfer at a time (PasteRequest) and ends with Pasted.
    virtual void Paste(std::unique_ptr<PasteRequest> request) = 0;

protected:
    ~Field() = default;
};

// A top-level window.
class Window {
public:
    // Required: the window gained the keyboard; the layer gives it to the active control.
    virtual void Activated() = 0;
    // Required: the player asked to close it (its close box, Alt+F4, the window manager).
    virtual void CloseRequested() = 0;
    // Required: a key that no control kept; true when the dialog keyboard used it, and then the
    // platform does nothing more with it.
    virtual bool DialogKey(const KeyStroke& key) = 0;
    // Optional: the window painted. The layer looks for a screen reader's bus after the first
    // paint; without it, never.
    virtual void Painted() = 0;
    virtual accessibility::Node& Accessible() = 0;

protected:
    ~Window() = default;
};

// The error box, laid out by the layer for a work area and a font. Places are in the box's own
// client coordinates, but `frame`, which places the client area on the screen.
struct BoxLayout {
    std::string caption, message; // both valid UTF-8
    TFont font;
    TRect frame, icon, text, ok;
    std::vector<std::string> lines; // the message wrapped for the box
    int lineHeight = 0;
    // The stop icon inside `icon`: a red disc outlined in black, a white cross of round-capped
    // strokes from each `from` to its `to`.
    struct Stroke {
        int fromX, fromY, toX, toY;
    };
    Stroke cross[2] {};
    int crossWidth = 1;
};

// The box while it shows.
class Box {
public:
    // Optional: the box is up and drawn by the platform; `peer` lives until Closed. Without it
    // a screen reader finds no box among the layer's windows (the system's own box is read by
    // the system).
    virtual void Shown(BoxPeer& peer) = 0;
    // Required: the player dismissed the box (OK, Enter, Space, Esc, its close box), reported at
    // once, before any later event reaches the windows (a key typed just after the dismissing
    // one is the game's). The layer gives the windows their input back and the keyboard to the
    // window that had it.
    virtual void Closed() = 0;

protected:
    ~Box() = default;
};

// The layer's side of a paste transfer: what the platform feeds it while the owner of the
// clipboard answers.
class PasteFeed {
public:
    // How many more bytes the layer takes; read no more than that.
    virtual std::size_t Room() const = 0;
    // Text the owner sent (UTF-8 or Latin-1 made UTF-8; the layer repairs and cuts it), `sent`
    // the bytes it sent in all, kept or not; `more`: more pieces may follow.
    virtual void Arrived(std::string_view text, std::size_t sent, bool more) = 0;
    // The owner shows it is still at work (it announced pieces, or asked again).
    virtual void StillSending() = 0;
    // The owner finished (complete), or the transfer failed.
    virtual void Ended(bool complete) = 0;

protected:
    ~PasteFeed() = default;
};

// ==================================================== What a platform provides: the calls down

// A control's native side. It draws the control from its owner and reports the player's
// doings to it.
class ControlPeer {
public:
    virtual ~ControlPeer() = default;
    virtual void SetBounds(const TRect& bounds) = 0; // in the window's client area
    virtual void SetVisible(bool visible) = 0;
    virtual void Repaint() = 0;
    virtual void TakeFocus() = 0;
    virtual bool HasFocus() const = 0;
};

class FieldPeer : public ControlPeer {
public:
    virtual std::string Text() const = 0;
    // Sets the text without reporting an edit; the caret goes to the end.
    virtual void SetText(std::string_view text) = 0;
    virtual int Caret() const = 0;
    virtual int Anchor() const = 0; // the other end of the selection; the caret when none
    virtual void Select(int anchor, int caret) = 0;
    // Replaces bytes [from, to) as if typed, reported as the player's edit (Field::Edited).
    virtual void Replace(int from, int to, std::string_view text) = 0;
    virtual void SetFont(const TFont& font) = 0;
    // The most characters the player may type in, as the system counts them (Windows and
    // browsers count UTF-16 units, so a character beyond U+FFFF counts twice there).
    virtual void SetLimit(int characters) = 0;
};

// How far a window's frame (borders, caption) reaches beyond its client area on each side.
struct FrameExtents {
    int left = 0, top = 0, right = 0, bottom = 0;
    friend bool operator==(const FrameExtents&, const FrameExtents&) = default;
};

class WindowPeer {
public:
    virtual ~WindowPeer() = default;
    virtual void SetCaption(const std::string& caption) = 0;
    // Optional: the name of the window's taskbar entry, where the system keeps one apart from
    // the caption (X11's icon name, a page's title). Default: the caption serves.
    virtual void SetTaskbarName(const std::string&) { }
    virtual void SetPosition(int left, int top) = 0; // of the frame's top-left corner
    virtual void SetClientSize(int width, int height) = 0;
    // Optional: the frame the system will draw round the window, as far as the platform can
    // tell before the window shows; the layer keeps it on the work area. Default: no frame.
    virtual FrameExtents Frame() const { return {}; }
    virtual void SetColor(TColor color) = 0;
    // The player may resize it down to the minimum client size; the controls keep their places.
    virtual void SetSizeable(bool sizeable, int minimumWidth, int minimumHeight) = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    // Shown and not closed, also while minimised or on another workspace.
    virtual bool Showing() const = 0;
    virtual bool HasKeyboard() const = 0;
    virtual TRect ScreenBounds() const = 0; // the client area on the screen

    // The controls' native sides, made in the order of the window's controls.
    virtual std::unique_ptr<ControlPeer> CreateLabel(Label& label) = 0;
    virtual std::unique_ptr<FieldPeer> CreateField(Field& field) = 0;
    virtual std::unique_ptr<ControlPeer> CreateShape(Shape& shape) = 0;
    virtual std::unique_ptr<ControlPeer> CreateButton(Button& button) = 0;
};

// The error box while it shows, for a screen reader.
class BoxPeer {
public:
    enum class Part { Window, Icon, Message, Ok };
    virtual TRect ScreenBounds(Part part) const = 0;
    virtual bool HasFocus(Part part) const = 0;
    virtual bool Active() const = 0;
    virtual void PressOk() = 0;
    virtual void FocusOk() = 0;

protected:
    ~BoxPeer() = default;
};

// A clipboard's text that arrives later, made by the platform when the player asks to paste.
class PasteRequest {
public:
    virtual ~PasteRequest() = default;
    // Asks the owner for its text, which the platform then feeds to `feed`; false when it
    // cannot (the window has gone).
    virtual bool Ask(PasteFeed& feed) = 0;
    // The layer stopped listening before the owner finished: what it still sends is no part
    // of the next transfer.
    virtual void Abandon() = 0;
};

// What the desktop session says of accessibility.
struct SessionAccessibility {
    bool enabled = false; // the desktop's accessibility switch is on
    bool screenReader = false; // a screen reader runs, or is wanted
    std::string busAddress; // the accessibility bus's, once asked for; empty while not known
};

// A timer; destroying it cancels it.
class Timer {
public:
    virtual ~Timer() = default;
};

class Platform {
public:
    virtual ~Platform() = default;

    // Opens the display (or says which one it could not open and exits with status 1) and makes
    // the fonts and the program's icon known: `icon`, an XPM picture's text, for a system that
    // takes it from the program (others take theirs from the program's file).
    virtual void Open(std::string_view icon) = 0;
    // The program file's path with its folders separated by '/', as UTF-8 bytes (a file name
    // may hold any bytes).
    virtual std::string ProgramPath() const = 0;
    // The character in lower case by Unicode's own mapping, never the player's locale.
    virtual char32_t LowerCase(char32_t c) const = 0;

    virtual std::unique_ptr<WindowPeer> CreateFormWindow(Window& window) = 0;

    // Runs the event loop, reporting each event to the owners above, until Quit; a platform
    // that cannot block (a page) returns at once and goes on reporting from its own loop.
    virtual void Run() = 0;
    // The program is over (its main window closed, or it never opened): Run returns once the
    // event being handled has been, and a page says the game has ended.
    virtual void Quit() = 0;

    // Shows the modal error box over `owner` (if any), laid out as `layout` (or the system's own
    // box, filled with its caption and message), and reports to `box`. A platform may return at
    // once, or once it reported Box::Closed. Meanwhile no control is Reachable.
    virtual void ShowBox(const BoxLayout& layout, WindowPeer* owner, Box& box) = 0;

    // The pixels per inch the desktop asks for, and the part of the screen windows may cover.
    virtual int ScreenDpi() = 0;
    virtual TRect WorkArea() = 0;
    virtual int TextWidth(const TFont& font, std::string_view text) = 0;
    virtual int TextHeight(const TFont& font) = 0; // a line's height, also that of "0"

    // Runs `work` once from the event loop, also a box's, `seconds` from now (0: after the
    // current event); `work` may destroy its own timer.
    virtual std::unique_ptr<Timer> StartTimer(double seconds, std::function<void()> work) = 0;
    // Required: the steady clock the timers follow (a desktop's is the standard library's; a
    // page's is its own, which spares the page the standard one's failure path).
    virtual std::chrono::steady_clock::time_point Now() = 0;

    // Screen readers. A platform whose system asks the program itself (MSAA, a page's DOM)
    // returns its sink here: the layer reports every change to it from the start on.
    // Optional: without it, and without the module below, no screen reader hears the program.
    virtual accessibility::Sink* BuiltInAccessibility() { return nullptr; }
    // Optional, for the accessibility module that the layer loads at run time (AT-SPI). The
    // layer decides when (components/screen_reader.h); the platform looks up the bus its system
    // names (empty: none), reports each possible change of it to `changed` while watching (a
    // null `changed`: stop), and starts the module in its event loop, where it hands the module
    // every key first and lets it pump before each wait.
    virtual std::string AccessibilityBusAddress() { return {}; }
    virtual void WatchAccessibilityBus(std::function<void()> /*changed*/) { }
    virtual accessibility::Sink* StartAccessibility(accessibility::Program&) { return nullptr; }
    virtual void StopAccessibility() { }
    // Optional, for the same module: what the desktop session says of accessibility, where it
    // says so apart from the bus's address (Linux desktops: the session bus's org.a11y.Status
    // and org.a11y.Bus; on a Wayland desktop the only word). Nothing waits: the platform starts
    // listening, reports to `changed` whenever SessionAccessibilityNow may answer otherwise (a
    // null `changed`: stop), and asks for the bus's address when the layer asks, which comes
    // as such a change, or never.
    virtual void WatchSessionAccessibility(std::function<void()> /*changed*/) { }
    virtual SessionAccessibility SessionAccessibilityNow() { return {}; }
    virtual void AskSessionAccessibilityBus() { }
};

// Defined by the backend that is linked in.
std::unique_ptr<Platform> CreatePlatform();

// Defined by the layer, for a platform whose system calls it back through frames that no
// exception may cross (a window procedure): runs `work` as one event's handling, and an exception
// that escapes it is shown in the error box.
void HandleEvent(const std::function<void()>& work);

} // namespace backend
