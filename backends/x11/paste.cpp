// Text pasted from the X clipboard or primary selection.
//
// The owner of a selection is asked for UTF8_STRING (or, if it refuses, Latin-1 STRING) into
// a property of our own on the requesting window. Small texts arrive in one piece; large ones
// arrive in chunks (the INCR protocol), each taken and deleted as its PropertyNotify comes in,
// all inside the ordinary event loop. Only the first maxBytes are kept; the rest is read past
// and dropped.
#include "backends/x11/paste.h"

#include "utf8/utf8.h"

#include <FL/Fl.H>
#include <FL/Fl_Widget.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <X11/Xatom.h>

#include <algorithm>

namespace {

struct Transfer {
    Window window = 0;
    Atom selection = None, target = None;
    std::size_t maxBytes = 0;
    bool incremental = false;
    std::string bytes;
    std::function<void(const std::string&)> deliver;
};

Transfer g_transfer;
bool g_handlerInstalled = false;

Atom Intern(const char* name) { return XInternAtom(fl_display, name, False); }
Atom PasteProperty() { return Intern("_QUILLARK_PASTE"); }

void Ask(Atom target)
{
    g_transfer.target = target;
    XConvertSelection(fl_display, g_transfer.selection, target, PasteProperty(), g_transfer.window,
        fl_event_time);
}

// Takes what the property holds, up to the room left, and deletes it (which asks an
// incremental sender for the next chunk). Returns the number of bytes it held.
unsigned long TakeProperty()
{
    const std::size_t room
        = g_transfer.maxBytes - std::min(g_transfer.maxBytes, g_transfer.bytes.size());
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const long longs = static_cast<long>(room / 4 + 1);
    if (XGetWindowProperty(fl_display, g_transfer.window, PasteProperty(), 0, longs, False,
            AnyPropertyType, &type, &format, &count, &after, &data)
        != Success)
        return 0;
    if (type == Intern("INCR")) {
        g_transfer.incremental = true;
        count = 0, after = 0;
    } else if (format == 8 && data) {
        g_transfer.bytes.append(reinterpret_cast<char*>(data), std::min<std::size_t>(count, room));
    }
    if (data)
        XFree(data);
    XDeleteProperty(fl_display, g_transfer.window, PasteProperty());
    return count + after;
}

void Finish()
{
    Transfer done = std::move(g_transfer);
    g_transfer = Transfer {};
    std::string text;
    if (done.target == XA_STRING) {
        for (unsigned char c : done.bytes) // Latin-1: each byte is its own character
            AppendUtf8(text, c);
    } else {
        text = ValidUtf8(done.bytes);
    }
    // Cut between characters; the last one may have been split by the byte limit.
    std::size_t end = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        DecodeUtf8(text, pos);
        if (pos > done.maxBytes)
            break;
        end = pos;
    }
    text.resize(end);
    if (!text.empty() && done.deliver)
        done.deliver(text);
}

int HandleSelectionEvents(void* event, void*)
{
    const XEvent& e = *static_cast<const XEvent*>(event);
    if (!g_transfer.window)
        return 0;
    if (e.type == SelectionNotify && e.xselection.requestor == g_transfer.window
        && e.xselection.selection == g_transfer.selection
        && e.xselection.target == g_transfer.target) {
        if (e.xselection.property == None) {
            if (g_transfer.target != XA_STRING)
                Ask(XA_STRING); // an owner without UTF-8 may still have Latin-1
            else
                g_transfer = Transfer {};
            return 1;
        }
        if (e.xselection.property != PasteProperty())
            return 0;
        TakeProperty();
        if (!g_transfer.incremental)
            Finish();
        return 1;
    }
    if (e.type == PropertyNotify && g_transfer.incremental
        && e.xproperty.window == g_transfer.window && e.xproperty.atom == PasteProperty()
        && e.xproperty.state == PropertyNewValue) {
        // An empty chunk ends the transfer.
        if (TakeProperty() == 0)
            Finish();
        return 1;
    }
    return 0;
}

} // namespace

void RequestPaste(Fl_Widget& requestor, PasteSource source, std::size_t maxBytes,
    std::function<void(const std::string&)> deliver)
{
    Fl_Window* window = requestor.window() ? requestor.window() : requestor.as_window();
    if (!window || !fl_xid(window))
        return;
    if (!g_handlerInstalled) {
        Fl::add_system_handler(HandleSelectionEvents, nullptr);
        g_handlerInstalled = true;
    }
    if (g_transfer.window && g_transfer.incremental) // an abandoned transfer stops here
        XDeleteProperty(fl_display, g_transfer.window, PasteProperty());
    g_transfer = Transfer {};
    g_transfer.window = fl_xid(window);
    g_transfer.selection = source == PasteSource::Clipboard ? Intern("CLIPBOARD") : XA_PRIMARY;
    g_transfer.maxBytes = maxBytes;
    g_transfer.deliver = std::move(deliver);
    Ask(Intern("UTF8_STRING"));
}
