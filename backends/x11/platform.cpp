// The component layer's platform on X11: FLTK 1.3 with Xlib and Xft.
//
// What it realises of components/backend.h, besides everything required:
//   [x] Field::CaretMoved     the caret and selection follow keys and the mouse
//   [x] Field::Paste          the clipboard and the primary selection answer later, in pieces
//   [x] Window::Painted       the screen reader's bus is looked for after the first paint
//   [x] Box::Shown            the box is the program's own drawing, read through the layer
//   [x] WindowPeer::SetTaskbarName  WM_ICON_NAME
//   [x] WindowPeer::Frame     the least frame the toolkit leaves on the screen (its allowance)
//   [ ] BuiltInAccessibility  none: screen readers come through the module
//   [x] AccessibilityBusAddress, WatchAccessibilityBus, StartAccessibility, StopAccessibility
//                             the root window's AT_SPI_BUS, and the module run in the loop
//   [x] WatchSessionAccessibility, SessionAccessibilityNow, AskSessionAccessibilityBus
//                             the session bus, through the program's own small client
#include "backends/x11/accessibility.h"
#include "backends/x11/box.h"
#include "backends/x11/fonts.h"
#include "backends/x11/input_method.h"
#include "backends/x11/session.h"
#include "backends/x11/toolkit_options.h"
#include "backends/x11/window.h"
#include "backends/x11/xpm.h"

#include <FL/Fl.H>
#include <FL/Fl_Pixmap.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cwctype>
#include <filesystem>
#include <system_error>
#include <vector>

namespace {

// An XPM picture stored as text: its quoted strings are the picture's lines.
std::vector<std::string> XpmLines(std::string_view text)
{
    std::vector<std::string> lines;
    size_t pos = 0;
    while ((pos = text.find('"', pos)) != std::string_view::npos) {
        size_t end = text.find('"', pos + 1);
        if (end == std::string_view::npos)
            break;
        lines.emplace_back(text.substr(pos + 1, end - pos - 1));
        pos = end + 1;
    }
    return lines;
}

void UseProgramIcon(std::string_view icon)
{
    if (icon.empty())
        return;
    ToolkitXpm xpm(XpmLines(icon));
    Fl_Pixmap pixmap(xpm.Data());
    if (pixmap.w() > 0 && pixmap.h() > 0) {
        Fl_RGB_Image image(&pixmap, FL_GRAY);
        Fl_Window::default_icon(&image); // copies the picture
    }
}

// The toolkit asks for these atoms one round trip each while it opens the display; asking
// for all of them at once fills the display's atom cache first and saves the waits. The last
// ones are the layer's own: looking them up later must not flush a window's map request, nor
// the look for a screen reader's bus after the first paint wait for the server.
void InternToolkitAtoms(Display* display)
{
    static const char* const names[] = { "WM_DELETE_WINDOW", "WM_PROTOCOLS", "_MOTIF_WM_HINTS",
        "TARGETS", "CLIPBOARD", "TIMESTAMP", "PRIMARY_TIMESTAMP", "CLIPBOARD_TIMESTAMP",
        "XdndAware", "XdndSelection", "XdndEnter", "XdndTypeList", "XdndPosition", "XdndLeave",
        "XdndDrop", "XdndStatus", "XdndActionCopy", "XdndFinished", "text/uri-list",
        "text/plain;charset=UTF-8", "text/plain;charset=utf-8", "text/plain", "TEXT",
        "COMPOUND_TEXT", "UTF8_STRING", "image/bmp", "image/png", "INCR", "_NET_WM_PID",
        "_NET_WM_NAME", "_NET_WM_ICON_NAME", "_NET_SUPPORTING_WM_CHECK", "_NET_WM_STATE",
        "_NET_WM_STATE_FULLSCREEN", "_NET_WM_FULLSCREEN_MONITORS", "_NET_WORKAREA", "_NET_WM_ICON",
        "_NET_ACTIVE_WINDOW", "WM_LOCALE_NAME", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DIALOG",
        "_NET_WM_STATE_MODAL", "_NET_WM_STATE_SKIP_TASKBAR", "AT_SPI_BUS",
        // The paste's properties (paste.cpp), which it looks for in every property change,
        // from the window's first ones on.
        "_QUILLARK_PASTE_0", "_QUILLARK_PASTE_1", "_QUILLARK_PASTE_2", "_QUILLARK_PASTE_3" };
    constexpr int count = sizeof names / sizeof names[0];
    Atom atoms[count];
    XInternAtoms(display, const_cast<char**>(names), count, False, atoms);
}

// A toolkit timeout; the work may destroy its own timer.
class ToolkitTimer final : public backend::Timer {
public:
    ToolkitTimer(double seconds, std::function<void()> work)
        : m_work(std::move(work))
    {
        Fl::add_timeout(seconds, Fire, this);
    }
    ~ToolkitTimer() override
    {
        if (m_work)
            Fl::remove_timeout(Fire, this);
    }

private:
    static void Fire(void* data)
    {
        std::function<void()> work = std::move(static_cast<ToolkitTimer*>(data)->m_work);
        static_cast<ToolkitTimer*>(data)->m_work = nullptr;
        work();
    }
    std::function<void()> m_work;
};

// An X error answers one request; Xlib's default handler ends the program on any. Other clients
// cause them at will: a selection's requestor or a drag's source that is gone before the
// toolkit answers it, a synthetic event naming a window that does not exist. None of them
// changes what the program holds, so each is dropped unread, as the toolkit's own handler
// would have it, and without the line it writes for each. A lost display still ends the
// program (Xlib's I/O error handler).
int IgnoreProtocolError(Display*, XErrorEvent*) { return 0; }

class X11Platform final : public backend::Platform {
public:
    void Open(std::string_view icon) override
    {
        XSetErrorHandler(IgnoreProtocolError);
        Display* display = XOpenDisplay(nullptr);
        if (!display) {
            std::fprintf(stderr, "quillark: cannot open display \"%s\"\n", XDisplayName(nullptr));
            std::exit(1);
        }
        PresetToolkitOptions();
        InternToolkitAtoms(display);
        OpenDisplayDeferringInputMethod(display);
        RegisterFonts();
        UseProgramIcon(icon);
        Fl_Window::default_xclass("Quillark");
    }

    std::string ProgramPath() const override
    {
        std::error_code error;
        std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
        return error ? "quillark" : program.string();
    }

    // Unicode's own mapping, the same for every player: the built-in C.UTF-8 locale, never the
    // player's.
    char32_t LowerCase(char32_t c) const override
    {
        // ASCII's own mapping is Unicode's: the locale's tables, whose loading costs the start
        // a dozen files and page faults, are read only for the characters beyond it.
        if (c < 0x80)
            return c >= U'A' && c <= U'Z' ? c + (U'a' - U'A') : c;
        static const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t {});
        if (unicode)
            return static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), unicode));
        return c;
    }

    std::unique_ptr<backend::WindowPeer> CreateFormWindow(backend::Window& window) override
    {
        return std::make_unique<FormWindow>(window);
    }

    void Run() override
    {
        m_quit = false;
        while (!m_quit)
            Fl::wait();
    }
    void Quit() override { m_quit = true; }

    void ShowBox(
        const backend::BoxLayout& layout, backend::WindowPeer* owner, backend::Box& box) override
    {
        ::ShowBox(layout, owner ? dynamic_cast<Fl_Window*>(owner) : nullptr, box);
    }

    int ScreenDpi() override { return ::ScreenDpi(); }
    TRect WorkArea() override
    {
        TRect area;
        Fl::screen_work_area(area.left, area.top, area.width, area.height);
        return area;
    }
    int TextWidth(const TFont& font, std::string_view text) override
    {
        return ::TextWidth(font, text);
    }
    int TextHeight(const TFont& font) override { return ::TextHeight(font); }

    std::unique_ptr<backend::Timer> StartTimer(double seconds, std::function<void()> work) override
    {
        return std::make_unique<ToolkitTimer>(seconds, std::move(work));
    }
    std::chrono::steady_clock::time_point Now() override
    {
        return std::chrono::steady_clock::now();
    }

    std::string AccessibilityBusAddress() override { return x11::accessibility::BusAddress(); }
    void WatchAccessibilityBus(std::function<void()> changed) override
    {
        x11::accessibility::WatchBus(std::move(changed));
    }
    accessibility::Sink* StartAccessibility(accessibility::Program& program) override
    {
        return x11::accessibility::Start(program);
    }
    void StopAccessibility() override { x11::accessibility::Stop(); }
    void WatchSessionAccessibility(std::function<void()> changed) override
    {
        x11::session::Watch(std::move(changed));
    }
    backend::SessionAccessibility SessionAccessibilityNow() override
    {
        const x11::SessionStatus status = x11::session::Current();
        return { status.enabled, status.screenReader, status.busAddress };
    }
    void AskSessionAccessibilityBus() override { x11::session::AskAddress(); }

private:
    bool m_quit = false;
};

} // namespace

std::unique_ptr<backend::Platform> backend::CreatePlatform()
{
    return std::make_unique<X11Platform>();
}
