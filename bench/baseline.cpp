// The game's window drawn with bare Xlib + Xft and no game logic: the yardstick the benchmark uses.
#include <X11/Xatom.h>
#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct Box {
    int x, y, w, h;
};

struct Text {
    int x, y;
    const char* text;
};

struct Button {
    Box box;
    const char* caption;
};

constexpr Box kWindow { 248, 173, 433, 225 };
constexpr Box kGuess { 80, 88, 65, 21 };
constexpr Box kTries { 296, 88, 65, 21 };
constexpr Box kCircle { 208, 88, 25, 25 };
constexpr Text kHeading { 64, 24, "Guess a number between 0 - 100" };
constexpr Text kSmallTexts[] = {
    { 160, 56, "A Quillark game" },
    { 80, 112, "Enter your value here" },
    { 296, 112, "Number of tries" },
};
constexpr Button kButtons[] = {
    { { 64, 168, 73, 25 }, "OK" },
    { { 176, 168, 89, 25 }, "Play again" },
    { { 304, 168, 73, 25 }, "Close" },
};
constexpr std::size_t kGuessMaxDigits = 8;

// fonts-wine's documented place first, then where Debian 12 installs it.
const char* const kFontFiles[] = {
    "/usr/share/fonts/truetype/wine/ms_sans_serif.ttf",
    "/usr/share/wine/fonts/ms_sans_serif.ttf",
};

struct Palette {
    XftColor face, light, shadow, dark, white, black, red;
};

struct App {
    Display* dpy = nullptr;
    Window win = 0;
    GC gc = nullptr;
    XftDraw* draw = nullptr;
    XftFont* small = nullptr;
    XftFont* heading = nullptr;
    Palette colors {};
    Atom wmDelete = 0;
    std::string guess;
    bool missed = false;
};

XftColor Color(const App& app, unsigned short r, unsigned short g, unsigned short b)
{
    XRenderColor rc { static_cast<unsigned short>(r * 257), static_cast<unsigned short>(g * 257),
        static_cast<unsigned short>(b * 257), 0xFFFF };
    XftColor color {};
    const int screen = DefaultScreen(app.dpy);
    XftColorAllocValue(
        app.dpy, DefaultVisual(app.dpy, screen), DefaultColormap(app.dpy, screen), &rc, &color);
    return color;
}

XftFont* OpenFont(const App& app, const char* family, double pixelSize, int weight)
{
    return XftFontOpen(app.dpy, DefaultScreen(app.dpy), FC_FAMILY, FcTypeString, family, FC_WEIGHT,
        FcTypeInteger, weight, FC_PIXEL_SIZE, FcTypeDouble, pixelSize, nullptr);
}

// The font file is not in fontconfig's index, so the process registers it itself, as the game does.
void RegisterFont()
{
    FcInit();
    for (const char* file : kFontFiles) {
        if (FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(file)))
            return;
    }
    std::fprintf(stderr, "baseline: MS Sans Serif not found, drawing with a substitute\n");
}

void FillBox(const App& app, const XftColor& color, const Box& b)
{
    XSetForeground(app.dpy, app.gc, color.pixel);
    XFillRectangle(app.dpy, app.win, app.gc, b.x, b.y, b.w, b.h);
}

// One ring of a 3D border: top and left edges in one colour, bottom and right in the other.
void Ring(const App& app, const Box& b, const XftColor& topLeft, const XftColor& bottomRight)
{
    const int right = b.x + b.w - 1;
    const int bottom = b.y + b.h - 1;
    XSetForeground(app.dpy, app.gc, topLeft.pixel);
    XDrawLine(app.dpy, app.win, app.gc, b.x, b.y, right - 1, b.y);
    XDrawLine(app.dpy, app.win, app.gc, b.x, b.y, b.x, bottom - 1);
    XSetForeground(app.dpy, app.gc, bottomRight.pixel);
    XDrawLine(app.dpy, app.win, app.gc, b.x, bottom, right, bottom);
    XDrawLine(app.dpy, app.win, app.gc, right, b.y, right, bottom);
}

Box Inset(const Box& b, int by) { return { b.x + by, b.y + by, b.w - 2 * by, b.h - 2 * by }; }

void DrawString(const App& app, XftFont* font, int x, int top, const char* text)
{
    XftDrawStringUtf8(app.draw, &app.colors.black, font, x, top + font->ascent,
        reinterpret_cast<const FcChar8*>(text), static_cast<int>(std::strlen(text)));
}

int TextWidth(const App& app, XftFont* font, const char* text)
{
    XGlyphInfo extents {};
    XftTextExtentsUtf8(app.dpy, font, reinterpret_cast<const FcChar8*>(text),
        static_cast<int>(std::strlen(text)), &extents);
    return extents.xOff;
}

// White field, sunken border, text from the left and, when asked, the text cursor after it.
void DrawEdit(const App& app, const Box& b, const char* text, bool caret)
{
    const Palette& c = app.colors;
    Ring(app, b, c.shadow, c.white);
    Ring(app, Inset(b, 1), c.dark, c.face);
    const Box inside = Inset(b, 2);
    FillBox(app, c.white, inside);
    const int x = inside.x + 2;
    const int top = inside.y + (inside.h - app.small->height) / 2;
    DrawString(app, app.small, x, top, text);
    if (caret) {
        const int cx = x + TextWidth(app, app.small, text);
        XSetForeground(app.dpy, app.gc, c.black.pixel);
        XDrawLine(app.dpy, app.win, app.gc, cx, top, cx, top + app.small->height - 1);
    }
}

void DrawCircle(const App& app)
{
    const Box& b = kCircle;
    XSetForeground(app.dpy, app.gc, app.missed ? app.colors.red.pixel : app.colors.white.pixel);
    XFillArc(app.dpy, app.win, app.gc, b.x, b.y, b.w - 1, b.h - 1, 0, 360 * 64);
    XSetForeground(app.dpy, app.gc, app.colors.black.pixel);
    XDrawArc(app.dpy, app.win, app.gc, b.x, b.y, b.w - 1, b.h - 1, 0, 360 * 64);
}

void DrawButton(const App& app, const Button& button)
{
    const Palette& c = app.colors;
    Ring(app, button.box, c.white, c.black);
    Ring(app, Inset(button.box, 1), c.light, c.shadow);
    const Box inside = Inset(button.box, 2);
    const int x = inside.x + (inside.w - TextWidth(app, app.small, button.caption)) / 2;
    const int top = inside.y + (inside.h - app.small->height) / 2;
    DrawString(app, app.small, x, top, button.caption);
}

void DrawGuess(const App& app) { DrawEdit(app, kGuess, app.guess.c_str(), true); }

void DrawWindow(const App& app)
{
    DrawString(app, app.heading, kHeading.x, kHeading.y, kHeading.text);
    for (const Text& t : kSmallTexts)
        DrawString(app, app.small, t.x, t.y, t.text);
    DrawGuess(app);
    DrawEdit(app, kTries, "0", false);
    DrawCircle(app);
    for (const Button& b : kButtons)
        DrawButton(app, b);
}

bool HasWindowManager(Display* dpy)
{
    const Atom check = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None)
        return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(dpy, DefaultRootWindow(dpy), check, 0, 1, False, XA_WINDOW, &type, &format,
        &count, &after, &data);
    if (data)
        XFree(data);
    return count > 0;
}

void CreateWindow(App& app)
{
    Display* dpy = app.dpy;
    XSetWindowAttributes attrs {};
    attrs.background_pixel = app.colors.face.pixel;
    attrs.event_mask = ExposureMask | KeyPressMask | StructureNotifyMask;
    app.win = XCreateWindow(dpy, DefaultRootWindow(dpy), kWindow.x, kWindow.y, kWindow.w, kWindow.h,
        0, CopyFromParent, InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &attrs);
    XStoreName(dpy, app.win, "Quillark v1.01");
    XSizeHints hints {};
    hints.flags = USPosition | PMinSize | PMaxSize;
    hints.x = kWindow.x;
    hints.y = kWindow.y;
    hints.min_width = hints.max_width = kWindow.w;
    hints.min_height = hints.max_height = kWindow.h;
    XSetWMNormalHints(dpy, app.win, &hints);
    app.wmDelete = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(dpy, app.win, &app.wmDelete, 1);
    app.gc = XCreateGC(dpy, app.win, 0, nullptr);
    const int screen = DefaultScreen(dpy);
    app.draw
        = XftDrawCreate(dpy, app.win, DefaultVisual(dpy, screen), DefaultColormap(dpy, screen));
}

void Setup(App& app)
{
    RegisterFont();
    app.colors = { Color(app, 192, 192, 192), Color(app, 223, 223, 223), Color(app, 128, 128, 128),
        Color(app, 64, 64, 64), Color(app, 255, 255, 255), Color(app, 0, 0, 0),
        Color(app, 255, 0, 0) };
    app.small = OpenFont(app, "MS Sans Serif", 11, FC_WEIGHT_MEDIUM);
    // The classic font has no strike for the heading's 19 pixels, so the game draws it in its
    // substitute, and so does the window here.
    app.heading = OpenFont(app, "Liberation Sans", 19, FC_WEIGHT_BOLD);
    CreateWindow(app);
}

void OnKey(App& app, XKeyEvent& event)
{
    char text[8];
    KeySym sym = NoSymbol;
    XLookupString(&event, text, sizeof text, &sym, nullptr);
    if (sym >= XK_0 && sym <= XK_9 && app.guess.size() < kGuessMaxDigits) {
        app.guess.push_back(static_cast<char>('0' + (sym - XK_0)));
        DrawGuess(app);
    } else if (sym == XK_BackSpace && !app.guess.empty()) {
        app.guess.pop_back();
        DrawGuess(app);
    } else if (sym == XK_Return || sym == XK_KP_Enter) {
        app.missed = true;
        DrawCircle(app);
    }
}

// Returns false when the window is to close.
bool Handle(App& app, XEvent& event)
{
    switch (event.type) {
    case MapNotify:
        // Nobody else hands out the focus without a window manager.
        if (!HasWindowManager(app.dpy))
            XSetInputFocus(app.dpy, app.win, RevertToParent, CurrentTime);
        break;
    case Expose:
        if (event.xexpose.count == 0)
            DrawWindow(app);
        break;
    case KeyPress:
        OnKey(app, event.xkey);
        break;
    case ClientMessage:
        return static_cast<Atom>(event.xclient.data.l[0]) != app.wmDelete;
    case DestroyNotify:
        return false;
    }
    return true;
}

} // namespace

int main()
{
    App app;
    app.dpy = XOpenDisplay(nullptr);
    if (!app.dpy) {
        std::fprintf(stderr, "baseline: cannot open display\n");
        return 1;
    }
    Setup(app);
    XMapWindow(app.dpy, app.win);
    for (bool running = true; running;) {
        XEvent event;
        XNextEvent(app.dpy, &event);
        running = Handle(app, event);
    }
    XCloseDisplay(app.dpy);
    return 0;
}
