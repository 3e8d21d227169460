// Drives a real window on the test's X display with XTest key and mouse events.
#include "tests/support/window_driver.h"

#include "components/application.h"
#include "tests/support/widgets.h"

// Before the X headers, whose macros (None, Bool) break its templates.
#include <gtest/gtest.h>

#include "tests/support/desktop.h"
#include "tests/support/patience.h"
#include "tests/support/screen_text.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <stdexcept>
#include <string>

namespace driver {

namespace {

    void Sync()
    {
        XSync(fl_display, False);
        Fl::wait(0.0);
        while (Fl::ready())
            Fl::check();
    }

    void PumpUntil(const std::function<bool()>& done)
    {
        if (!WaitFor(done))
            throw std::runtime_error("timed out waiting for the window");
    }

    void SendKey(KeySym keysym, bool press)
    {
        KeyCode code = XKeysymToKeycode(fl_display, keysym);
        if (!code)
            throw std::runtime_error("no key code for keysym " + std::to_string(keysym));
        XTestFakeKeyEvent(fl_display, code, press, CurrentTime);
    }

    void PressModifiers(unsigned modifiers, bool press)
    {
        if (modifiers & WithShift)
            SendKey(XK_Shift_L, press);
        if (modifiers & WithCtrl)
            SendKey(XK_Control_L, press);
        if (modifiers & WithAlt)
            SendKey(XK_Alt_L, press);
    }

    void QueueKey(unsigned long keysym, unsigned modifiers)
    {
        PressModifiers(modifiers, true);
        SendKey(keysym, true);
        SendKey(keysym, false);
        PressModifiers(modifiers, false);
        XFlush(fl_display);
    }

    int g_boxesExpected = 0;

    // A timer, so that it also runs inside the loop of a box that a handler opened.
    void FailOnUnexpectedBox(void*)
    {
        if (Fl_Window* box = Fl::modal(); box && g_boxesExpected == 0) {
            const ErrorBox* contents = Application->ShownErrorBox();
            ADD_FAILURE() << "an error box opened that the test did not expect: \""
                          << (contents ? contents->message : std::string("?")) << "\"";
            box->hide();
        }
        Fl::repeat_timeout(0.01, FailOnUnexpectedBox);
    }

} // namespace

void Initialize()
{
    static bool done = false;
    if (!done) {
        Application->Initialize();
        Fl::add_timeout(0.01, FailOnUnexpectedBox);
        done = true;
    }
}

ExpectedBoxes::ExpectedBoxes() { ++g_boxesExpected; }
ExpectedBoxes::~ExpectedBoxes() { --g_boxesExpected; }

void ShowAndFocus(TForm& form)
{
    form.Show();
    Fl_Window* window = WindowOf(form);
    PumpUntil([&] {
        XWindowAttributes a;
        return fl_xid(window) && XGetWindowAttributes(fl_display, fl_xid(window), &a)
            && a.map_state == IsViewable;
    });
    XSetInputFocus(fl_display, fl_xid(window), RevertToParent, CurrentTime);
    PumpUntil([&] { return Fl::focus() && Fl::focus()->window() == window; });
    Sync();
}

void Pump() { Sync(); }

void Key(unsigned long keysym, unsigned modifiers)
{
    QueueKey(keysym, modifiers);
    Sync();
}

void Type(std::string_view text)
{
    for (char c : text) {
        bool upper = c >= 'A' && c <= 'Z';
        KeySym keysym = upper ? static_cast<KeySym>(c - 'A' + 'a')
                              : static_cast<KeySym>(static_cast<unsigned char>(c));
        static const std::pair<char, std::pair<KeySym, bool>> shifted[] = {
            { '$', { XK_4, true } },
            { '+', { XK_equal, true } },
            { '!', { XK_1, true } },
            { '-', { XK_minus, false } },
            { ' ', { XK_space, false } },
            { '.', { XK_period, false } },
        };
        unsigned modifiers = upper ? WithShift : NoModifier;
        for (const auto& [ch, key] : shifted)
            if (c == ch) {
                keysym = key.first;
                modifiers = key.second ? WithShift : NoModifier;
            }
        QueueKey(keysym, modifiers);
    }
    Sync();
}

namespace {
    void MoveTo(const TContainer& form, int x, int y)
    {
        Window child;
        int rootX, rootY;
        XTranslateCoordinates(fl_display, fl_xid(WindowOf(form)), DefaultRootWindow(fl_display), x,
            y, &rootX, &rootY, &child);
        XTestFakeMotionEvent(fl_display, -1, rootX, rootY, CurrentTime);
    }

    void ClickButton(unsigned button)
    {
        XTestFakeButtonEvent(fl_display, button, True, CurrentTime);
        XTestFakeButtonEvent(fl_display, button, False, CurrentTime);
        XFlush(fl_display);
        Sync();
    }

    void ClickCentre(TControl& control, unsigned button)
    {
        MoveTo(*control.Parent(), control.Left() + control.Width() / 2,
            control.Top() + control.Height() / 2);
        ClickButton(button);
    }
} // namespace

void ClickAt(TForm& form, int x, int y)
{
    MoveTo(form, x, y);
    ClickButton(1);
}

void Click(TControl& control) { ClickCentre(control, 1); }

void PressMoveRelease(TForm& form, int fromX, int fromY, int toX, int toY)
{
    MoveTo(form, fromX, fromY);
    XTestFakeButtonEvent(fl_display, 1, True, CurrentTime);
    MoveTo(form, toX, toY);
    XTestFakeButtonEvent(fl_display, 1, False, CurrentTime);
    XFlush(fl_display);
    Sync();
}

void MiddleClick(TControl& control) { ClickCentre(control, 2); }

struct ModalWatch {
    const std::function<void()>* check;
    unsigned long key;
    bool seen = false;
};

// Runs as a timer inside whatever event loop is running, the box's own included.
void WatchForModal(void* data)
{
    auto* watch = static_cast<ModalWatch*>(data);
    if (!Fl::modal()) {
        Fl::repeat_timeout(0.005, WatchForModal, data);
        return;
    }
    watch->seen = true;
    (*watch->check)();
    QueueKey(watch->key, NoModifier);
}

bool WhileModal(const std::function<void()>& action, const std::function<void()>& check,
    unsigned long closingKey)
{
    ExpectedBoxes expected;
    ModalWatch watch { &check, closingKey };
    Fl::add_timeout(0.005, WatchForModal, &watch);
    action();
    auto deadline = std::chrono::steady_clock::now() + Patience(std::chrono::milliseconds(300));
    while (!watch.seen && std::chrono::steady_clock::now() < deadline)
        Fl::wait(0.01);
    Fl::remove_timeout(WatchForModal, &watch);
    Sync();
    return watch.seen;
}

std::optional<ErrorBox> ErrorBoxDuring(const std::function<void()>& action)
{
    std::optional<ErrorBox> box;
    WhileModal(
        action,
        [&] {
            if (const ErrorBox* shown = Application->ShownErrorBox())
                box = *shown;
        },
        XK_Return);
    return box;
}

SeenBox LookAtErrorBox(const std::string& expectedText)
{
    // A connection of the test's own, as a window manager has.
    static Display* outside = XOpenDisplay(nullptr);
    Fl_Window* box = Fl::modal();
    if (!outside || !box || !fl_xid(box))
        return {};
    static screen::TextReader reader(outside);
    EXPECT_EQ(reader.Problem(), "");
    Window window = fl_xid(box);
    SeenBox seen;
    WaitFor([&] {
        XSync(fl_display, False);
        seen.text = reader.ShownPart(window, expectedText);
        return seen.text == expectedText;
    });
    seen.title = screen::WindowTitle(outside, window);
    return seen;
}

TControl* FocusedControl(TForm& form)
{
    for (const auto& control : form.Controls())
        if (Fl::focus() == WidgetOf(*control))
            return control.get();
    return nullptr;
}

unsigned long PixelAt(TForm& form, int x, int y)
{
    Sync();
    WindowOf(form)->make_current();
    XImage* image = XGetImage(fl_display, fl_xid(WindowOf(form)), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return 0;
    unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return pixel;
}

bool WaitFor(const std::function<bool()>& done)
{
    auto deadline = std::chrono::steady_clock::now() + Patience(std::chrono::seconds(5));
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        XSync(fl_display, False);
        Fl::wait(0.01);
    }
    return true;
}

void RequestClose(TForm& form)
{
    desktop::RequestClose(fl_display, fl_xid(WindowOf(form)));
    Sync();
}

} // namespace driver
