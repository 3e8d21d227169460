// Text pasted from the X clipboard or primary selection.
//
// The owner of a selection is asked for UTF8_STRING (or, if it refuses, Latin-1 STRING) into
// a property of our own on the requesting window. Small texts arrive in one piece; large ones
// arrive in pieces (the INCR protocol), each taken and deleted as its PropertyNotify comes in,
// all inside the ordinary event loop. One transfer runs at a time, and only its own answer is
// read: every other SelectionNotify is dropped unread before the toolkit sees it, since the
// toolkit would read whatever property any client names in one, blocking on INCR pieces until
// they end. A transfer reads no more than its limit, and a timer, present only while a
// transfer runs, ends one whose owner has gone quiet.
#include "backends/x11/paste.h"

#include "utf8/utf8.h"

#include <FL/Fl.H>
#include <FL/Fl_Widget.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <X11/Xatom.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>

namespace {

using Clock = std::chrono::steady_clock;

// A transfer ends when its owner has sent nothing for this long, and in any case this long
// after it began (an owner that trickles out a byte at a time never reaches the limit). An
// owner writing a large answer in several requests shows progress with each of them.
constexpr std::chrono::milliseconds kQuietLimit { 5000 };
constexpr std::chrono::milliseconds kWholeLimit { 15000 };

// A transfer cut short leaves its owner behind, which may still write to the property it was
// given (an INCR owner sends its next piece when the property is deleted). The next transfer
// uses another property, so that nothing from the abandoned one is read as part of it.
constexpr int kProperties = 4;
int g_property = 0;

struct Request {
    std::shared_ptr<Fl_Widget_Tracker> window;
    Atom selection = None;
    Time time = CurrentTime;
    std::size_t maxBytes = 0;
    std::function<void(const std::string&)> deliver;
};

struct Transfer {
    Request request;
    Window window = 0;
    Atom target = None, property = None;
    bool answered = false; // the owner's SelectionNotify has come
    bool incremental = false;
    std::size_t received = 0; // bytes the owner has sent, kept or not
    std::string bytes;
    Clock::time_point started;
};

std::optional<Transfer> g_transfer;
std::optional<Request> g_waiting;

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

void Start(Request request);

void OnDeadline(void*);

// Gives the transfer until the next deadline: kQuietLimit from now, never past kWholeLimit.
void ArmDeadline()
{
    Fl::remove_timeout(OnDeadline);
    const auto left = g_transfer->started + kWholeLimit - Clock::now();
    const auto wait = std::clamp<Clock::duration>(left, Clock::duration::zero(), kQuietLimit);
    Fl::add_timeout(std::chrono::duration<double>(wait).count(), OnDeadline);
}

void Ask(Atom target)
{
    g_transfer->target = target;
    XConvertSelection(fl_display, g_transfer->request.selection, target, g_transfer->property,
        g_transfer->window, g_transfer->request.time);
    ArmDeadline();
}

std::string Decoded(const Transfer& done)
{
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
        if (pos > done.request.maxBytes)
            break;
        end = pos;
    }
    text.resize(end);
    return text;
}

// Ends the transfer and hands over what it kept. complete says whether the owner finished;
// if not, it may still write to the property, and the next transfer takes another one.
void Finish(bool complete)
{
    Fl::remove_timeout(OnDeadline);
    Transfer done = std::move(*g_transfer);
    g_transfer.reset();
    if (!complete) {
        if (done.answered)
            XDeleteProperty(fl_display, done.window, done.property);
        g_property = (g_property + 1) % kProperties;
    }
    // The next request is asked for now; its answer comes in a later event, after this text
    // has gone in.
    if (g_waiting) {
        Request next = std::move(*g_waiting);
        g_waiting.reset();
        Start(std::move(next));
    }
    std::string text = Decoded(done);
    if (!text.empty() && done.request.deliver)
        done.request.deliver(text);
}

void OnDeadline(void*)
{
    if (g_transfer)
        Finish(false);
}

// Takes what the property holds, up to the room left, and deletes it (which asks an
// incremental sender for the next piece). Returns the number of bytes it held, or nothing when
// it could not be read.
std::optional<std::size_t> TakeProperty()
{
    Transfer& t = *g_transfer;
    const std::size_t room = t.request.maxBytes - std::min(t.request.maxBytes, t.bytes.size());
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const long longs = static_cast<long>(room / 4 + 1);
    if (XGetWindowProperty(fl_display, t.window, t.property, 0, longs, False, AnyPropertyType,
            &type, &format, &count, &after, &data)
        != Success)
        return std::nullopt;
    std::size_t size = 0;
    if (type == Intern("INCR") && !t.incremental) {
        t.incremental = true;
    } else if (format == 8 && data) {
        t.bytes.append(reinterpret_cast<char*>(data), std::min<std::size_t>(count, room));
        size = count + after;
    } else if (format != 0) {
        size = count * static_cast<unsigned long>(format / 8) + after;
    }
    if (data)
        XFree(data);
    XDeleteProperty(fl_display, t.window, t.property);
    t.received += size;
    return size;
}

void OnAnswer(const XSelectionEvent& e)
{
    Transfer& t = *g_transfer;
    if (e.property == None) {
        if (t.target != XA_STRING)
            Ask(XA_STRING); // an owner without UTF-8 may still have Latin-1
        else
            Finish(true);
        return;
    }
    t.answered = true;
    std::optional<std::size_t> size = TakeProperty();
    if (!size)
        Finish(false);
    else if (!t.incremental)
        Finish(true);
    else
        ArmDeadline();
}

void OnPiece()
{
    std::optional<std::size_t> size = TakeProperty();
    if (!size)
        Finish(false);
    else if (*size == 0) // an empty piece ends the transfer
        Finish(true);
    else if (g_transfer->received >= g_transfer->request.maxBytes)
        Finish(false); // the rest would be dropped anyway: it is not asked for
    else
        ArmDeadline();
}

int HandleSelectionEvents(void* event, void*)
{
    const XEvent& e = *static_cast<const XEvent*>(event);
    if (e.type == SelectionNotify) {
        const XSelectionEvent& s = e.xselection;
        if (g_transfer && !g_transfer->answered && s.requestor == g_transfer->window
            && s.selection == g_transfer->request.selection && s.target == g_transfer->target
            && (s.property == g_transfer->property || s.property == None))
            OnAnswer(s);
        return 1; // anything else answers no request of ours: it is not read
    }
    if (e.type == PropertyNotify && IsPasteProperty(e.xproperty.atom)) {
        const XPropertyEvent& p = e.xproperty;
        if (g_transfer && p.window == g_transfer->window && p.atom == g_transfer->property
            && p.state == PropertyNewValue) {
            if (g_transfer->incremental)
                OnPiece();
            else if (!g_transfer->answered)
                ArmDeadline(); // the owner is still writing its answer; nothing is read yet
        }
        return 1;
    }
    return 0;
}

void Start(Request request)
{
    Fl_Widget* widget = request.window->widget();
    if (!widget || !fl_xid(static_cast<Fl_Window*>(widget)))
        return;
    g_transfer.emplace();
    g_transfer->window = fl_xid(static_cast<Fl_Window*>(widget));
    g_transfer->property = PasteProperty(g_property);
    g_transfer->started = Clock::now();
    g_transfer->request = std::move(request);
    Ask(Intern("UTF8_STRING"));
}

// In place before the program handles its first event: another client may send a
// SelectionNotify at any time, and the toolkit must never read one.
const bool g_handlerInstalled = (Fl::add_system_handler(HandleSelectionEvents, nullptr), true);

} // namespace

void RequestPaste(Fl_Widget& requestor, PasteSource source, std::size_t maxBytes,
    std::function<void(const std::string&)> deliver)
{
    Fl_Window* window = requestor.window() ? requestor.window() : requestor.as_window();
    if (!window || !fl_xid(window))
        return;
    Request request;
    request.window = std::make_shared<Fl_Widget_Tracker>(window);
    request.selection = source == PasteSource::Clipboard ? Intern("CLIPBOARD") : XA_PRIMARY;
    request.time = fl_event_time;
    request.maxBytes = maxBytes;
    request.deliver = std::move(deliver);
    if (g_transfer)
        g_waiting = std::move(request);
    else
        Start(std::move(request));
}

bool IsPasteKey()
{
    // The toolkit's field pastes on Ctrl+V whether Shift is down or not.
    const int modifiers = Fl::event_state() & (FL_SHIFT | FL_CTRL | FL_ALT | FL_META);
    return (Fl::event_key() == 'v' && (modifiers & ~FL_SHIFT) == FL_CTRL)
        || (Fl::event_key() == FL_Insert && modifiers == FL_SHIFT);
}
