// A private desktop for one test: an X server of its own, optionally a real window manager
// (openbox), programs started on it, and what a test reads and sends from outside as another
// X client would.
#pragma once

#include <X11/Xlib.h>

#include "tests/support/close_request.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace desktop {

using namespace std::chrono_literals;

// Polls until done holds; false when it still does not after the patience.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds patience = 10s);

// A child process with its own environment additions; killed if still running at the end.
class Process {
public:
    Process(std::vector<std::string> argv, std::vector<std::string> environment = {});
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t Pid() const { return m_pid; }
    bool Running();
    // The exit status once it has ended within the patience; nothing if it still runs (or
    // was killed by a signal, which shows as 128 + the signal).
    std::optional<int> WaitForExit(std::chrono::milliseconds patience = 10s);

private:
    pid_t m_pid = -1;
    std::optional<int> m_status;
};

// Xvfb on a free display number, with Xft.dpi and other resources set the way a desktop
// session's xrdb sets them (none when empty).
class XServer {
public:
    explicit XServer(
        std::string resources = "", int screenDpi = 96, std::string screen = "1280x1024x24");
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool Ready() const { return m_display != nullptr; }
    Display* Connection() const { return m_display; }
    const std::string& Name() const { return m_name; } // ":N"
    std::string Environment() const { return "DISPLAY=" + m_name; }

private:
    std::optional<Process> m_server;
    std::string m_name;
    Display* m_display = nullptr;
};

// Openbox managing a server's windows, with its default configuration.
class WindowManager {
public:
    explicit WindowManager(XServer& server);
    bool Ready();
    // Restarts in place, as `openbox --restart` does: every window is unmapped and managed anew.
    bool Restart();

private:
    bool Managing();
    XServer& m_server;
    std::optional<Process> m_process;
};

// --- Reading windows from outside ---

Atom Intern(Display* display, const char* name);
// The top-level client window (the one with WM_STATE or, without a window manager, the
// root's mapped child) whose _NET_WM_NAME is name, searched through any frames.
std::optional<Window> FindWindow(Display* display, const std::string& name);
// The window's outer frame as the window manager placed it (the window itself without one).
Window FrameOf(Display* display, Window window);
struct Geometry {
    int x = 0, y = 0, width = 0, height = 0; // on the root window
};
Geometry GeometryOf(Display* display, Window window);
// A text property decoded to UTF-8 whatever its type (STRING, COMPOUND_TEXT, UTF8_STRING),
// and its type's name; nothing when absent.
struct Text {
    std::string utf8, type;
};
std::optional<Text> TextProperty(Display* display, Window window, const char* property);
std::vector<std::string> AtomListProperty(Display* display, Window window, const char* property);
std::vector<long> CardinalsProperty(Display* display, Window window, const char* property);

// --- Acting from outside ---

enum Modifier : unsigned { NoModifier = 0, WithShift = 1, WithCtrl = 2, WithAlt = 4 };
// XTest keys to whichever window has the keyboard focus.
void Key(Display* display, unsigned long keysym, unsigned modifiers = NoModifier);
void Type(Display* display, const std::string& text); // digits, letters, blanks
// Asks the window manager to minimise, restore or move to another workspace, as a taskbar does.
void Minimise(Display* display, Window window);
void Activate(Display* display, Window window);
// Waits until the window has the keyboard focus; false if it does not get it.
bool WaitForFocus(Display* display, Window window, std::chrono::milliseconds patience = 10s);
void SwitchWorkspace(Display* display, int workspace);
// The text of a selection ("CLIPBOARD", "PRIMARY") as its owner hands it out.
std::optional<std::string> SelectionText(Display* display, const char* selection);

} // namespace desktop
