// Between the component layer and the accessibility module, which the layer loads at run time
// only when a screen reader may listen. Neither side sees the other's toolkit: the layer
// describes its controls as nodes, in its own terms (modifier flags, a button's accelerator
// letter), and runs the module's work in its platform's event loop; the module turns that into
// ATK objects for the AT-SPI bridge, translating to its system's forms (X modifier masks,
// "<Alt>o"). Win32 reads the same nodes for MSAA.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace accessibility {

// Raised whenever anything below changes shape; the module refuses a layer of another version.
inline constexpr int kVersion = 4;

enum class Role {
    Frame, // a top-level window
    Alert, // a message box
    Label,
    MessageLine, // a label that only carries the program's messages; it shows nothing while empty
    Entry,
    PushButton,
    Image,
    Icon,
};

enum State : unsigned {
    Visible = 1u << 0,
    Showing = 1u << 1,
    Enabled = 1u << 2,
    Focusable = 1u << 3,
    Focused = 1u << 4,
    Editable = 1u << 5,
    SingleLine = 1u << 6,
    Default = 1u << 7, // the button that Enter presses
    Active = 1u << 8, // the window that has the keyboard
    Modal = 1u << 9,
    Resizable = 1u << 10,
};

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
};

// Bytes [from, to) of a text; empty when from >= to.
struct Span {
    int from = 0, to = 0;
    bool Empty() const { return from >= to; }
};

// A control, window or box part as the layer shows it. Texts are the layer's bytes, which may
// not be valid UTF-8; positions in them are byte offsets. A node stays valid until the layer
// reports it Gone.
class Node {
public:
    virtual Role GetRole() const = 0;
    virtual std::string Name() const = 0;
    virtual Node* Parent() const = 0; // null for a window
    virtual std::vector<Node*> Children() const { return {}; }
    virtual unsigned States() const = 0;
    virtual Rect Bounds() const = 0; // on the screen
    // The label that names a field, and the field a label names.
    virtual Node* LabelledBy() const { return nullptr; }
    virtual Node* LabelFor() const { return nullptr; }

    // Labels and fields.
    virtual std::string Text() const { return {}; }
    virtual int Caret() const { return 0; }
    // The selected bytes; from == to when nothing is selected.
    virtual void Selection(int& from, int& to) const { from = to = Caret(); }

    // What a client asks for. The module calls these only from Host::Later, never while it
    // answers the client, so a handler may open a modal box.
    virtual void Select(int /*from*/, int /*to*/) { }
    virtual void Replace(int /*from*/, int /*to*/, const std::string& /*text*/) { }
    virtual std::string ActionName() const { return {}; } // one action at most, e.g. "click"
    // The letter (A-Z, 0-9) that Alt presses the control with, or 0.
    virtual char Accelerator() const { return 0; }
    virtual void DoAction() { }
    virtual void Focus() { }

protected:
    ~Node() = default;
};

// The modifier keys held before a key, as flags.
enum Modifier : unsigned {
    Shift = 1u << 0,
    CapsLock = 1u << 1,
    Ctrl = 1u << 2,
    Alt = 1u << 3,
    NumLock = 1u << 4,
    Mod3 = 1u << 5, // a modifier no key of a common layout sets
    Super = 1u << 6,
    AltGr = 1u << 7, // the third level of a layout's keys
};

struct KeyEvent {
    bool press = true;
    unsigned modifiers = 0; // Modifier flags
    // The key as the accessibility bus names keys: its keysym and its hardware code.
    unsigned keysym = 0;
    unsigned keycode = 0;
    std::string text; // what the key types, if anything
    unsigned long time = 0;
};

// The program's side: its name, its windows, and what to do when the module lost its bus.
class Program {
public:
    virtual std::string ApplicationName() const = 0;
    virtual std::vector<Node*> Windows() const = 0; // the windows on screen
    virtual Node* ActiveWindow() const = 0;
    virtual Node* Focus() const = 0;
    // The address of the accessibility bus to be on now, as the desktop publishes it; empty when
    // none runs. Anything at all: any program may publish one.
    virtual std::string BusAddress() const = 0;
    // The accessibility bus closed and the module left it; Sink::Rejoin joins the next one.
    virtual void BusLost() = 0;
    // The module is on the bus at BusAddress(), as Sink::Rejoin (or the start) asked: it joined
    // it, or was on it already under another name.
    virtual void BusJoined() = 0;

protected:
    ~Program() = default;
};

// The event loop's side, which the platform runs the module in.
class Loop {
public:
    // The event loop calls Sink::Pump before every wait; these make it wake up for the module.
    virtual void WatchFd(int fd, bool read, bool write) = 0;
    virtual void ForgetFd(int fd) = 0;
    virtual void WakeAfter(double seconds) = 0; // negative: no timer
    // Runs work from the event loop after the current event, outside the module's dispatch.
    virtual void Later(std::function<void()> work) = 0;

protected:
    ~Loop() = default;
};

// What the module is started with: the program in its event loop.
class Host : public Program, public Loop {
protected:
    ~Host() = default;
};

// The module's side: what the layer tells it. Every call comes from the layer's event loop.
class Sink {
public:
    virtual ~Sink() = default;
    // The event loop is about to wait: answer clients and send what is pending.
    virtual void Pump() = 0;
    // A key on its way to a control; true when a screen reader used it and the control must not.
    virtual bool Key(const KeyEvent& key) = 0;

    virtual void Shown(Node& node) = 0; // a window opened or a control became visible
    virtual void Gone(Node& node) = 0; // closed, hidden or destroyed: never touched again
    virtual void NameChanged(Node& node) = 0;
    // `replaced`: the bytes of `before` that the edit replaced (a selection typed over, a
    // client's replacement), when known; otherwise only the texts before and after are.
    virtual void TextChanged(Node& node, const std::string& before, Span replaced) = 0;
    // The states in `flipped` changed, e.g. Visible | Showing of a message line that emptied.
    virtual void StatesChanged(Node& node, unsigned flipped) = 0;
    // The caret moved; `selection`: the selected text changed as well.
    virtual void CaretMoved(Node& node, bool selection) = 0;
    virtual void BoundsChanged(Node& node) = 0;
    // The keyboard focus or the active window may have moved; the module asks the host.
    virtual void FocusMoved() = 0;
    // What one event changed in a window, in words: a screen reader says it once, after the
    // focus.
    virtual void Announce(Node& window, const std::string& text) = 0;
    // Another accessibility bus runs (or the one the module lost may run again): the module
    // joins the one at Host::BusAddress, with the windows and the focus as they are, and only
    // then leaves the bus it was on. Nothing waits for the new bus; one that cannot be reached
    // within a few seconds, or an address that names none, leaves the module where it was.
    virtual void Rejoin() = 0;
    // The program ends: the module leaves the bus; the layer calls nothing more.
    virtual void Stop() = 0;
};

// The module's one exported function, looked up by name after dlopen. Returns null when the
// versions differ. The module starts joining the bus at Host::BusAddress; until it has, and
// if it cannot, it stays off the bus until Sink::Rejoin.
using StartFunction = Sink* (*)(Host& host, int version);
inline constexpr const char* kStartSymbol = "quillark_accessibility_start";

} // namespace accessibility
