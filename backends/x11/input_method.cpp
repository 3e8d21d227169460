// The input method, opened when the first key arrives instead of at start.
//
// Xlib's input method is what turns keys into text: dead keys and compose sequences, and the
// characters of any keyboard layout. Opening it reads the locale's tables and its compose file,
// and the toolkit also asks the server for a font set it never uses with this input method:
// about 8 million instructions and eight X round trips, a quarter of the program's whole start.
// So the program opens the input method itself, when the first key arrives and before the
// toolkit reads that key, and every key is read through it as before; the toolkit's own attempts
// to open one (at start, when the pointer enters a window, when a window it does not know goes)
// fail quietly instead. A window that gains the keyboard gets an input context of its own, as
// the toolkit does it.
#include "backends/x11/input_method.h"

#include "backends/x11/toolkit_version.h"

#include <FL/Fl.H>
#include <FL/x.H>
#include <X11/Xresource.h>

#include <dlfcn.h>

// The toolkit reads every key through the input context in this global, declared in no header,
// whenever it is set. With no input method of its own, the toolkit never replaces or destroys
// the context; it only clears the global when it tries to open its input method again.
// From FLTK 1.4 on the public route is Fl::disable_im(), which keeps the toolkit's own input
// method closed, and the program's context given the keys from an Fl::add_system_handler().
QUILLARK_TOOLKIT_INTERNAL("The input context fl_xim_ic in backends/x11/input_method.cpp");
extern XIC fl_xim_ic;

namespace {

XIM g_method = nullptr;
bool g_unavailable = false; // no input method could be opened: keys are read by their symbols
XIC g_context = nullptr;
Window g_contextWindow = None;

// Xlib's XOpenIM, the one after the program's own.
XIM XlibOpenIM(Display* display)
{
    using Open = XIM (*)(Display*, XrmDatabase, char*, char*);
    static const auto open = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "XOpenIM"));
    return open ? open(display, nullptr, nullptr, nullptr) : nullptr;
}

void Quiet(const char*, ...) { }

// The context that reads the keys arriving at `window`, made for it when needed.
void UseContextFor(Window window)
{
    if (!g_context || g_contextWindow != window) {
        if (!g_method && !(g_method = XlibOpenIM(fl_display))) {
            g_unavailable = true; // as the toolkit does without one
            return;
        }
        if (g_context)
            XDestroyIC(g_context);
        // The toolkit draws no text being composed, so it asks for no pre-edit or status area.
        g_context = XCreateIC(g_method, XNInputStyle, XIMPreeditNothing | XIMStatusNothing,
            XNClientWindow, window, XNFocusWindow, window, nullptr);
        g_contextWindow = window;
        if (g_context)
            XSetICFocus(g_context); // the window has the keyboard: a key or the focus just came
    }
    fl_xim_ic = g_context;
}

// Runs for every X event before the toolkit handles it.
int WatchKeys(void* event, void*)
{
    const XEvent& x = *static_cast<const XEvent*>(event);
    // Only for the program's own windows: another client may send a key or a focus naming any
    // window, or none that exists.
    if (!g_unavailable && (x.type == KeyPress || (x.type == FocusIn && g_method))
        && fl_find(x.xany.window))
        UseContextFor(x.xany.window);
    return 0;
}

} // namespace

// The program's XOpenIM comes before Xlib's, so this is the one the toolkit calls; the program
// opens the input method through Xlib's own (XlibOpenIM).
extern "C" XIM XOpenIM(Display*, XrmDatabase, char*, char*) { return nullptr; }

void OpenDisplayDeferringInputMethod(Display* display)
{
    // The toolkit warns when it cannot open an input method at start.
    auto warning = Fl::warning;
    Fl::warning = Quiet;
    fl_open_display(display);
    Fl::warning = warning;
    Fl::add_system_handler(WatchKeys, nullptr);
}
