// The benchmark's one X connection: the root damage watch, pixel probes and synthetic keys.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <cstdint>
#include <functional>
#include <optional>

// Nanoseconds on CLOCK_MONOTONIC.
using Nanos = std::int64_t;
Nanos Now();
constexpr Nanos kMillisecond = 1'000'000;

// A rectangle in the measured window's client coordinates.
struct Rect {
    int x, y, w, h;
};

class Watch {
public:
    // Opens $DISPLAY and starts watching the root window; throws std::runtime_error.
    Watch();
    ~Watch();
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

    // Drops queued events and pending damage, so a wait sees only what happens after it.
    void Settle();

    // Waits for the next top-level window to map; returns when the map was seen.
    std::optional<Nanos> AwaitMap(Nanos deadline);
    // Waits for damage after which `holds` is true; returns when that damage was reported.
    std::optional<Nanos> AwaitPaint(const std::function<bool()>& holds, Nanos deadline);
    // Waits until no damage has come for `span`; false if the watch never calmed before deadline.
    bool AwaitQuiet(Nanos span, Nanos deadline);
    // Waits until the mapped window is destroyed.
    bool AwaitDestroy(Nanos deadline);
    // Waits until the X input focus is on the mapped window or inside it.
    bool AwaitFocus(Nanos deadline);

    void GiveFocus();
    // Asks the mapped window to close the way a window manager would.
    void RequestClose();
    // Parks the pointer in a corner, so that keys reach only a window that holds the focus.
    void ParkPointer();
    // Presses or releases the key for `sym` through XTest and waits until the server has it.
    void Key(unsigned long sym, bool press);

    // Number of dark (text-coloured) pixels in an area of the mapped window.
    int CountInk(const Rect& area);
    // Whether most pixels in an area of the mapped window are red.
    bool IsRed(const Rect& area);

private:
    bool NextEvent(XEvent& event, Nanos deadline, Nanos& at);
    void Track(const XEvent& event);
    void UpdateOrigin();
    XImage* Grab(const Rect& area);
    int CountPixels(const Rect& area, bool (*match)(int r, int g, int b));
    void Rgb(unsigned long pixel, int& r, int& g, int& b) const;
    bool IsInsideTop(Window w);

    Display* m_dpy = nullptr;
    Window m_root = 0;
    Damage m_damage = 0;
    int m_damageEvent = 0;
    Window m_top = 0;
    bool m_topDestroyed = false;
    int m_originX = 0;
    int m_originY = 0;
};
