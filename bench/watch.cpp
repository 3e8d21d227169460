// The benchmark's one X connection: the root damage watch, pixel probes and synthetic keys.
#include "watch.h"

#include "tests/support/close_request.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <stdexcept>

namespace {

int g_xErrors = 0;

// A probe of a window that vanished mid-check is no reason to stop the whole run.
int CountError(Display*, XErrorEvent* error)
{
    if (g_xErrors++ == 0)
        std::fprintf(stderr, "bench: X error %d (request %d), carrying on\n", error->error_code,
            error->request_code);
    return 0;
}

int Channel(unsigned long pixel, unsigned long mask)
{
    if (mask == 0)
        return 0;
    const unsigned long value = (pixel & mask) >> std::countr_zero(mask);
    const int bits = std::popcount(mask);
    return bits >= 8 ? static_cast<int>(value >> (bits - 8))
                     : static_cast<int>(value * 255 / ((1ul << bits) - 1));
}

// Text is black; glyph pictures on buttons are coloured and 3D edges grey, so they do not count.
bool IsInk(int r, int g, int b) { return r < 64 && g < 64 && b < 64; }

bool IsRedPixel(int r, int g, int b) { return r > 192 && g < 64 && b < 64; }

} // namespace

Nanos Now()
{
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<Nanos>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

Watch::Watch()
{
    m_dpy = XOpenDisplay(nullptr);
    if (!m_dpy)
        throw std::runtime_error("cannot open the X display");
    XSetErrorHandler(CountError);
    int damageError = 0, major = 0, minor = 0;
    if (!XDamageQueryExtension(m_dpy, &m_damageEvent, &damageError)
        || !XDamageQueryVersion(m_dpy, &major, &minor))
        throw std::runtime_error("the X server has no DAMAGE extension");
    int event = 0, error = 0;
    if (!XTestQueryExtension(m_dpy, &event, &error, &major, &minor))
        throw std::runtime_error("the X server has no XTEST extension");
    m_root = DefaultRootWindow(m_dpy);
    // Before any program starts, so that no map is missed.
    XSelectInput(m_dpy, m_root, SubstructureNotifyMask);
    m_damage = XDamageCreate(m_dpy, m_root, XDamageReportNonEmpty);
    XSync(m_dpy, False);
}

Watch::~Watch()
{
    XDamageDestroy(m_dpy, m_damage);
    XCloseDisplay(m_dpy);
}

void Watch::Settle()
{
    XSync(m_dpy, False);
    XDamageSubtract(m_dpy, m_damage, None, None);
    XSync(m_dpy, False);
    while (XPending(m_dpy)) {
        XEvent event;
        XNextEvent(m_dpy, &event);
        Track(event);
    }
}

bool Watch::NextEvent(XEvent& event, Nanos deadline, Nanos& at)
{
    while (!XPending(m_dpy)) {
        const Nanos left = deadline - Now();
        if (left <= 0)
            return false;
        pollfd fd { ConnectionNumber(m_dpy), POLLIN, 0 };
        poll(&fd, 1, static_cast<int>(left / kMillisecond) + 1);
    }
    XNextEvent(m_dpy, &event);
    at = Now();
    Track(event);
    return true;
}

void Watch::Track(const XEvent& event)
{
    if (event.type == m_damageEvent + XDamageNotify) {
        // NonEmpty reports once until the damage is taken away; taking it re-arms the watch.
        XDamageSubtract(m_dpy, m_damage, None, None);
    } else if (event.type == ConfigureNotify && event.xconfigure.window == m_top) {
        UpdateOrigin();
    } else if (event.type == DestroyNotify && event.xdestroywindow.window == m_top) {
        m_topDestroyed = true;
    }
}

void Watch::UpdateOrigin()
{
    Window child = 0;
    XTranslateCoordinates(m_dpy, m_top, m_root, 0, 0, &m_originX, &m_originY, &child);
}

std::optional<Nanos> Watch::AwaitMap(Nanos deadline)
{
    XEvent event;
    Nanos at = 0;
    while (NextEvent(event, deadline, at)) {
        if (event.type == MapNotify && event.xmap.event == m_root
            && !event.xmap.override_redirect) {
            m_top = event.xmap.window;
            m_topDestroyed = false;
            UpdateOrigin();
            return at;
        }
    }
    return std::nullopt;
}

std::optional<Nanos> Watch::AwaitPaint(const std::function<bool()>& holds, Nanos deadline)
{
    XEvent event;
    Nanos at = 0;
    while (NextEvent(event, deadline, at)) {
        if (event.type == m_damageEvent + XDamageNotify && !m_topDestroyed && holds())
            return at;
    }
    return std::nullopt;
}

bool Watch::AwaitQuiet(Nanos span, Nanos deadline)
{
    XEvent event;
    Nanos at = 0;
    Nanos quietUntil = Now() + span;
    for (;;) {
        if (!NextEvent(event, std::min(quietUntil, deadline), at))
            return Now() >= quietUntil;
        if (event.type == m_damageEvent + XDamageNotify)
            quietUntil = at + span;
    }
}

bool Watch::AwaitDestroy(Nanos deadline)
{
    XEvent event;
    Nanos at = 0;
    while (!m_topDestroyed && NextEvent(event, deadline, at)) { }
    return m_topDestroyed;
}

bool Watch::IsInsideTop(Window w)
{
    while (w != None && w != PointerRoot && w != m_root) {
        if (w == m_top)
            return true;
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(m_dpy, w, &root, &parent, &children, &count))
            return false;
        if (children)
            XFree(children);
        w = parent;
    }
    return false;
}

bool Watch::AwaitFocus(Nanos deadline)
{
    for (;;) {
        Window focus = None;
        int revert = 0;
        XGetInputFocus(m_dpy, &focus, &revert);
        if (IsInsideTop(focus))
            return true;
        if (Now() > deadline)
            return false;
        usleep(500);
    }
}

void Watch::GiveFocus()
{
    XSetInputFocus(m_dpy, m_top, RevertToParent, CurrentTime);
    XSync(m_dpy, False);
}

void Watch::RequestClose() { desktop::RequestClose(m_dpy, m_top); }

void Watch::ParkPointer()
{
    XTestFakeMotionEvent(m_dpy, DefaultScreen(m_dpy), 0, 0, CurrentTime);
    XSync(m_dpy, False);
}

void Watch::Key(unsigned long sym, bool press)
{
    const KeyCode code = XKeysymToKeycode(m_dpy, sym);
    if (code == 0)
        throw std::runtime_error("the keyboard map has no key for a needed symbol");
    XTestFakeKeyEvent(m_dpy, code, press ? True : False, CurrentTime);
    XSync(m_dpy, False);
}

XImage* Watch::Grab(const Rect& area)
{
    return XGetImage(m_dpy, m_root, m_originX + area.x, m_originY + area.y,
        static_cast<unsigned>(area.w), static_cast<unsigned>(area.h), AllPlanes, ZPixmap);
}

void Watch::Rgb(unsigned long pixel, int& r, int& g, int& b) const
{
    const Visual* visual = DefaultVisual(m_dpy, DefaultScreen(m_dpy));
    r = Channel(pixel, visual->red_mask);
    g = Channel(pixel, visual->green_mask);
    b = Channel(pixel, visual->blue_mask);
}

int Watch::CountPixels(const Rect& area, bool (*match)(int r, int g, int b))
{
    XImage* image = Grab(area);
    if (!image)
        return 0;
    int count = 0;
    for (int y = 0; y < area.h; ++y) {
        for (int x = 0; x < area.w; ++x) {
            int r = 0, g = 0, b = 0;
            Rgb(XGetPixel(image, x, y), r, g, b);
            count += match(r, g, b);
        }
    }
    XDestroyImage(image);
    return count;
}

int Watch::CountInk(const Rect& area) { return CountPixels(area, IsInk); }

bool Watch::IsRed(const Rect& area)
{
    return CountPixels(area, IsRedPixel) * 5 >= area.w * area.h * 4;
}
