// What window managers read from the program's top-level windows.
//
// Each function is called right after the window's first show(), in the same request buffer
// as the toolkit's map request and with no round trip in between (the atoms are interned at
// start-up): the window manager reads the properties only after it has been told of that
// request, by which time the server has taken these values too.
#include "backends/x11/window_manager.h"

#include "utf8/utf8.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <optional>

namespace {

Atom Intern(const char* name) { return XInternAtom(fl_display, name, False); }

// The text in Latin-1 when each of its characters is a printable Latin-1 one.
std::optional<std::string> PrintableLatin1(const std::string& utf8)
{
    std::string latin1;
    for (std::size_t pos = 0; pos < utf8.size();) {
        const char32_t c = DecodeUtf8(utf8, pos); // an invalid byte gives U+FFFD
        if (!((c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c <= 0xFF)))
            return std::nullopt;
        latin1 += static_cast<char>(c);
    }
    return latin1;
}

// The text with each control character (C0, DEL, C1) as '?': neither STRING nor COMPOUND_TEXT
// may hold one (ICCCM), and a window manager would show them as they come.
std::string WithoutControls(const std::string& utf8)
{
    std::string out;
    for (std::size_t pos = 0; pos < utf8.size();) {
        const char32_t c = DecodeUtf8(utf8, pos); // an invalid byte gives U+FFFD
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
            out += '?';
        else
            AppendUtf8(out, c);
    }
    return out;
}

void SetTextProperty(Window window, Atom legacy, Atom modern, const std::string& text)
{
    // Latin-1 STRING where it suffices, COMPOUND_TEXT otherwise, as ICCCM asks. Xlib's
    // conversion first loads the locale's tables, some 3 million instructions, so the common
    // case, a name in printable Latin-1, is written as STRING here, as Xlib would write it.
    const std::string shown = WithoutControls(text);
    if (std::optional<std::string> latin1 = PrintableLatin1(shown)) {
        XChangeProperty(fl_display, window, legacy, XA_STRING, 8, PropModeReplace,
            reinterpret_cast<const unsigned char*>(latin1->data()),
            static_cast<int>(latin1->size()));
    } else {
        char* list[] = { const_cast<char*>(shown.c_str()) };
        XTextProperty property;
        if (Xutf8TextListToTextProperty(fl_display, list, 1, XStdICCTextStyle, &property) >= 0) {
            XSetTextProperty(fl_display, window, &property, legacy);
            XFree(property.value);
        }
    }
    XChangeProperty(fl_display, window, modern, Intern("UTF8_STRING"), 8, PropModeReplace,
        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
}

// The _MOTIF_WM_HINTS fields that matter here.
constexpr long kMwmHintsFunctions = 1, kMwmHintsDecorations = 2;
constexpr long kMwmFuncMove = 4, kMwmFuncClose = 32;
constexpr long kMwmDecorBorder = 2, kMwmDecorTitle = 8, kMwmDecorMenu = 16;

} // namespace

void SetWindowNames(Fl_Window& window, const std::string& name, const std::string& iconName)
{
    Window xid = fl_xid(&window);
    if (!xid)
        return;
    SetTextProperty(xid, XA_WM_NAME, Intern("_NET_WM_NAME"), name);
    SetTextProperty(xid, XA_WM_ICON_NAME, Intern("_NET_WM_ICON_NAME"), iconName);
}

void PlaceFrameAtPosition(
    Fl_Window& window, int minWidth, int minHeight, int maxWidth, int maxHeight)
{
    Window xid = fl_xid(&window);
    if (!xid)
        return;
    // The toolkit asks for static gravity, which keeps the inside where asked and puts the
    // frame around it; the position given is meant for the frame. Written whole, since
    // reading the toolkit's hints back would send the map request before them.
    XSizeHints* hints = XAllocSizeHints();
    hints->flags = PMinSize | PWinGravity | USPosition;
    hints->min_width = minWidth;
    hints->min_height = minHeight;
    if (maxWidth > 0 && maxHeight > 0) {
        hints->flags |= PMaxSize;
        hints->max_width = maxWidth;
        hints->max_height = maxHeight;
    }
    hints->win_gravity = NorthWestGravity;
    hints->x = window.x();
    hints->y = window.y();
    XSetWMNormalHints(fl_display, xid, hints);
    XFree(hints);
}

void MarkAsModalDialog(Fl_Window& dialog, const Fl_Window* owner)
{
    Window xid = fl_xid(&dialog);
    if (!xid)
        return;
    Atom type = Intern("_NET_WM_WINDOW_TYPE_DIALOG");
    XChangeProperty(fl_display, xid, Intern("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
        reinterpret_cast<unsigned char*>(&type), 1);
    Atom states[] = { Intern("_NET_WM_STATE_MODAL"), Intern("_NET_WM_STATE_SKIP_TASKBAR") };
    XChangeProperty(fl_display, xid, Intern("_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
        reinterpret_cast<unsigned char*>(states), 2);
    if (owner && fl_xid(owner))
        XSetTransientForHint(fl_display, xid, fl_xid(owner));
    // Moving and closing only; closing dismisses the box as its OK button does.
    long motif[5] = { kMwmHintsFunctions | kMwmHintsDecorations, kMwmFuncMove | kMwmFuncClose,
        kMwmDecorBorder | kMwmDecorTitle | kMwmDecorMenu, 0, 0 };
    Atom motifHints = Intern("_MOTIF_WM_HINTS");
    XChangeProperty(fl_display, xid, motifHints, motifHints, 32, PropModeReplace,
        reinterpret_cast<unsigned char*>(motif), 5);
}
