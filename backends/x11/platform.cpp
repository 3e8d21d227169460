// The component layer's platform on X11: FLTK 1.3 with Xlib and Xft.
#include "backends/x11/accessibility.h"
#include "backends/x11/error_box.h"
#include "backends/x11/fonts.h"
#include "backends/x11/input_method.h"
#include "backends/x11/inspect.h"
#include "backends/x11/toolkit_options.h"
#include "backends/x11/window.h"
#include "backends/x11/xpm.h"
#include "components/errorbox.h"
#include "components/form.h"
#include "components/resources.h"

#include <FL/Fl.H>
#include <FL/Fl_Pixmap.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

#include <cctype>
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

void UseProgramIcon()
{
    std::optional<std::string_view> icon = FindResource("MAINICON");
    if (!icon)
        return;
    ToolkitXpm xpm(XpmLines(*icon));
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

// An X error answers one request; Xlib's default handler ends the program on any. Other clients
// cause them at will: a selection's requestor or a drag's source that is gone before the
// toolkit answers it, a synthetic event naming a window that does not exist. None of them
// changes what the program holds, so each is dropped unread, as the toolkit's own handler
// would have it, and without the line it writes for each. A lost display still ends the
// program (Xlib's I/O error handler).
int IgnoreProtocolError(Display*, XErrorEvent*) { return 0; }

class X11Platform final : public backend::Platform {
public:
    void Open() override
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
        UseProgramIcon();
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
        static const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t {});
        if (unicode)
            return static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), unicode));
        return c < 0x80 ? static_cast<char32_t>(std::tolower(static_cast<int>(c))) : c;
    }

    std::unique_ptr<backend::WindowPeer> CreateFormWindow(TForm& form) override
    {
        return std::make_unique<FormWindow>(form);
    }

    void LoopStarts() override { x11::accessibility::StartAfterFirstPaint(); }
    void WaitForEvents() override { Fl::wait(); }
    void LoopEnded() override { x11::accessibility::Stop(); }

    void ShowErrorBox(ErrorBox& box, TForm* owner) override
    {
        ::ShowErrorBox(box, owner ? WindowOf(*owner) : nullptr);
    }

    int ScreenDpi() override { return ::ScreenDpi(); }
    int TextWidth(const TFont& font, std::string_view text) override
    {
        return ::TextWidth(font, text);
    }
    int TextHeight(const TFont& font) override { return ::TextHeight(font); }
};

} // namespace

std::unique_ptr<backend::Platform> backend::CreatePlatform()
{
    return std::make_unique<X11Platform>();
}
