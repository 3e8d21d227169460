// The input method, opened when the first key arrives instead of at start.
//
// Xlib's input method is what turns keys into text: dead keys and compose sequences, and the
// characters of any keyboard layout. Opening it reads the locale's tables and its compose file,
// and the toolkit also asks the server for a font set it never uses with this input method:
// about 8 million instructions and eight X round trips, a quarter of the program's whole start.
// The toolkit opens it while it opens the display; here that call fails instead, quietly, and
// the input method and its input context open when the first key arrives, before the toolkit
// reads that key, so every key is read through them as before. A window that gains the keyboard
// later gets a context of its own, as the toolkit does it.
#include "backends/x11/input_method.h"

#include "backends/x11/toolkit_version.h"

#include <FL/Fl.H>
#include <FL/x.H>
#include <X11/Xresource.h>

#include <dlfcn.h>

// The toolkit keeps its input context in this global, declared in no header, and reads every
// key through it when it is set. Its own input method stays unopened, which keeps its code that
// would replace the context (on focus changes, or when an input method server goes away) idle.
QUILLARK_TOOLKIT_INTERNAL("The input context fl_xim_ic in backends/x11/input_method.cpp");
extern XIC fl_xim_ic;

namespace {

bool g_deferring = false; // the toolkit's own XOpenIM call is to fail
XIM g_method = nullptr;
XIC g_context = nullptr;
Window g_contextWindow = None;

// Xlib's XOpenIM, the one after the program's own.
XIM XlibOpenIM(Display* display, XrmDatabase database, char* name, char* className)
{
    using Open = XIM (*)(Display*, XrmDatabase, char*, char*);
    static const auto open = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "XOpenIM"));
    return open ? open(display, database, name, className) : nullptr;
}

void Quiet(const char*, ...) { }

int WatchKeys(void* event, void*);

// The context that reads the keys arriving at `window`, made for it when needed.
void UseContextFor(Window window)
{
    if (g_context && g_contextWindow == window)
        return;
    if (!g_method && !(g_method = XlibOpenIM(fl_display, nullptr, nullptr, nullptr))) {
        // As without an input method: the toolkit reads keys by their symbols alone.
        Fl::remove_system_handler(WatchKeys);
        return;
    }
    if (g_context) {
        fl_xim_ic = nullptr;
        XDestroyIC(g_context);
    }
    // The toolkit draws no text being composed, so it asks for no pre-edit or status area.
    g_context = XCreateIC(g_method, XNInputStyle, XIMPreeditNothing | XIMStatusNothing,
        XNClientWindow, window, XNFocusWindow, window, nullptr);
    g_contextWindow = window;
    fl_xim_ic = g_context;
    if (g_context)
        XSetICFocus(g_context); // the window has the keyboard: a key or the focus just came
}

// Runs for every X event before the toolkit handles it.
int WatchKeys(void* event, void*)
{
    const XEvent& x = *static_cast<const XEvent*>(event);
    if (x.type == KeyPress || (x.type == FocusIn && g_method))
        UseContextFor(x.xany.window);
    return 0;
}

} // namespace

// The program's XOpenIM comes before Xlib's, so the toolkit calls this one; the input method is
// opened through Xlib's own, found after it.
extern "C" XIM XOpenIM(Display* display, XrmDatabase database, char* name, char* className)
{
    return g_deferring ? nullptr : XlibOpenIM(display, database, name, className);
}

void OpenDisplayDeferringInputMethod(Display* display)
{
    // The toolkit warns when XOpenIM fails.
    auto warning = Fl::warning;
    Fl::warning = Quiet;
    g_deferring = true;
    fl_open_display(display);
    g_deferring = false;
    Fl::warning = warning;
    Fl::add_system_handler(WatchKeys, nullptr);
}
