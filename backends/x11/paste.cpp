// Text pasted from the X clipboard or primary selection.
//
// The owner of a selection is asked for UTF8_STRING (or, if it refuses, Latin-1 STRING) into
// a property of our own on the requesting window. Small texts arrive in one piece; large ones
// arrive in pieces (the INCR protocol), each taken and deleted as its PropertyNotify comes in,
// all inside the ordinary event loop, and handed to the layer as they come. Only the answer to
// the transfer under way is read: every other SelectionNotify is dropped unread before the
// toolkit sees it, since the toolkit would read whatever property any client names in one,
// blocking on INCR pieces until they end. No more is read than the layer has room for.
#include "backends/x11/paste.h"

#include "utf8/utf8.h"

#include <FL/Fl.H>
#include <FL/Fl_Widget.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <X11/Xatom.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>

namespace {

// A transfer cut short leaves its owner behind, which may still write to the property it was
// given (an INCR owner sends its next piece when the property is deleted). The next transfer
// uses another property, so that nothing from the abandoned one is read as part of it.
constexpr int kProperties = 4;
int g_property = 0;

Atom Intern(const char* name) { return XInternAtom(fl_display, name, False); }

Atom PasteProperty(int index)
{
    char name[32];
    std::snprintf(name, sizeof name, "_QUILLARK_PASTE_%d", index);
    return Intern(name);
}

bool IsPasteProperty(Atom atom)
{
    for (int i = 0; i < kProperties; ++i)
        if (atom == PasteProperty(i))
            return true;
    return false;
}

class Request;
Request* g_asking = nullptr; // the request whose transfer runs, if any

class Request final : public backend::PasteRequest {
public:
    Request(Fl_Window& window, Atom selection)
        : m_window(std::make_shared<Fl_Widget_Tracker>(&window))
        , m_selection(selection)
        , m_time(fl_event_time)
    {
    }
    ~Request() override
    {
        if (g_asking == this)
            g_asking = nullptr;
    }

    bool Ask(backend::PasteFeed& feed) override
    {
        Fl_Widget* widget = m_window->widget();
        if (!widget || !fl_xid(static_cast<Fl_Window*>(widget)))
            return false;
        m_feed = &feed;
        m_xid = fl_xid(static_cast<Fl_Window*>(widget));
        m_property = PasteProperty(g_property);
        g_asking = this;
        AskFor(Intern("UTF8_STRING"));
        return true;
    }

    void Abandon() override
    {
        if (g_asking == this)
            g_asking = nullptr;
        if (m_answered)
            XDeleteProperty(fl_display, m_xid, m_property);
        g_property = (g_property + 1) % kProperties;
    }

    // The events that concern the transfer; true for every one of its kind, read or not.
    static bool Handle(const XEvent& e)
    {
        if (e.type == SelectionNotify) {
            if (Request* r = g_asking; r && r->IsAnswer(e.xselection))
                r->OnAnswer(e.xselection);
            return true; // anything else answers no request of ours: it is not read
        }
        if (e.type == PropertyNotify && IsPasteProperty(e.xproperty.atom)) {
            const XPropertyEvent& p = e.xproperty;
            if (Request* r = g_asking; r && p.window == r->m_xid && p.atom == r->m_property
                && p.state == PropertyNewValue) {
                if (r->m_incremental)
                    r->OnPiece();
                else if (!r->m_answered)
                    r->m_feed->StillSending(); // writing its answer; nothing is read yet
            }
            return true;
        }
        return false;
    }

private:
    void AskFor(Atom target)
    {
        m_target = target;
        XConvertSelection(fl_display, m_selection, target, m_property, m_xid, m_time);
    }

    bool IsAnswer(const XSelectionEvent& s) const
    {
        return !m_answered && s.requestor == m_xid && s.selection == m_selection
            && s.target == m_target && (s.property == m_property || s.property == None);
    }

    void OnAnswer(const XSelectionEvent& e)
    {
        backend::PasteFeed& feed = *m_feed;
        if (e.property == None) {
            if (m_target != XA_STRING) {
                AskFor(XA_STRING); // an owner without UTF-8 may still have Latin-1
                feed.StillSending();
            } else {
                feed.Ended(true);
            }
            return;
        }
        m_answered = true;
        std::optional<std::size_t> size = TakeProperty();
        if (!size)
            feed.Ended(false);
        else if (!m_incremental)
            feed.Arrived(m_taken, *size, false);
        else
            feed.StillSending();
    }

    void OnPiece()
    {
        backend::PasteFeed& feed = *m_feed;
        std::optional<std::size_t> size = TakeProperty();
        if (!size)
            feed.Ended(false);
        else if (*size == 0) // an empty piece ends the transfer
            feed.Ended(true);
        else
            feed.Arrived(m_taken, *size, true);
    }

    // Takes what the property holds, up to the layer's room, into m_taken, and deletes it (which
    // asks an incremental sender for the next piece). Returns the number of bytes it held, or
    // nothing when it could not be read.
    std::optional<std::size_t> TakeProperty()
    {
        const std::size_t room = m_feed->Room();
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        const long longs = static_cast<long>(room / 4 + 1);
        if (XGetWindowProperty(fl_display, m_xid, m_property, 0, longs, False, AnyPropertyType,
                &type, &format, &count, &after, &data)
            != Success)
            return std::nullopt;
        std::size_t size = 0;
        m_taken.clear();
        if (type == Intern("INCR") && !m_incremental) {
            m_incremental = true;
        } else if (format == 8 && data) {
            const std::size_t kept = std::min<std::size_t>(count, room);
            if (m_target == XA_STRING) {
                for (std::size_t i = 0; i < kept; ++i) // Latin-1: each byte is its own character
                    AppendUtf8(m_taken, data[i]);
            } else {
                m_taken.assign(reinterpret_cast<char*>(data), kept);
            }
            size = count + after;
        } else if (format != 0) {
            size = count * static_cast<unsigned long>(format / 8) + after;
        }
        if (data)
            XFree(data);
        XDeleteProperty(fl_display, m_xid, m_property);
        return size;
    }

    std::shared_ptr<Fl_Widget_Tracker> m_window;
    Atom m_selection;
    Time m_time;
    backend::PasteFeed* m_feed = nullptr;
    Window m_xid = 0;
    Atom m_target = None, m_property = None;
    bool m_answered = false; // the owner's SelectionNotify has come
    bool m_incremental = false;
    std::string m_taken;
};

int HandleSelectionEvents(void* event, void*)
{
    return Request::Handle(*static_cast<const XEvent*>(event)) ? 1 : 0;
}

// In place before the program handles its first event: another client may send a
// SelectionNotify at any time, and the toolkit must never read one.
const bool g_handlerInstalled = (Fl::add_system_handler(HandleSelectionEvents, nullptr), true);

} // namespace

std::unique_ptr<backend::PasteRequest> NewPasteRequest(Fl_Widget& requestor, PasteSource source)
{
    Fl_Window* window = requestor.window() ? requestor.window() : requestor.as_window();
    if (!window || !fl_xid(window))
        return nullptr;
    return std::make_unique<Request>(
        *window, source == PasteSource::Clipboard ? Intern("CLIPBOARD") : XA_PRIMARY);
}

bool IsPasteKey()
{
    // The toolkit's field pastes on Ctrl+V whether Shift is down or not.
    const int modifiers = Fl::event_state() & (FL_SHIFT | FL_CTRL | FL_ALT | FL_META);
    return (Fl::event_key() == 'v' && (modifiers & ~FL_SHIFT) == FL_CTRL)
        || (Fl::event_key() == FL_Insert && modifiers == FL_SHIFT);
}
