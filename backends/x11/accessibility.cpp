// Screen readers on X11: the accessibility module loaded and run in the toolkit's event loop, and
// the accessibility bus as the X display names it.
//
// A bus that starts later shows as a PropertyNotify on the root window, which costs nothing while
// nothing happens; so does a bus that replaces the one the module is on. Under a window manager
// they come whenever a window is activated or stacked; never while nothing happens.
#include "backends/x11/accessibility.h"

#include "backends/x11/toolkit_version.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

#include <dlfcn.h>

#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

// The toolkit selects the root window's property changes when it opens the display. From
// FLTK 1.4 on the public route is to add PropertyChangeMask to the root's event mask and read
// the changes through Fl::add_system_handler().
QUILLARK_TOOLKIT_INTERNAL("The root window's PropertyChangeMask in backends/x11/accessibility.cpp");

namespace x11::accessibility {

namespace {

    using ::accessibility::KeyEvent;
    using ::accessibility::Node;
    using ::accessibility::Sink;

    Sink* g_sink = nullptr; // the started module, or null

    void PumpModule()
    {
        if (g_sink)
            g_sink->Pump();
    }

    // Runs before the loop waits, also in a modal box's loop.
    void PumpCheck(void*) { PumpModule(); }

    // The program in the toolkit's loop, as the module sees it.
    class ToolkitHost final : public ::accessibility::Host {
    public:
        explicit ToolkitHost(::accessibility::Program& program)
            : m_program(program)
        {
        }
        std::string ApplicationName() const override { return m_program.ApplicationName(); }
        std::vector<Node*> Windows() const override { return m_program.Windows(); }
        Node* ActiveWindow() const override { return m_program.ActiveWindow(); }
        Node* Focus() const override { return m_program.Focus(); }
        std::string BusAddress() const override { return m_program.BusAddress(); }
        void BusLost() override { m_program.BusLost(); }
        void BusJoined() override { m_program.BusJoined(); }

        void WatchFd(int fd, bool read, bool write) override
        {
            Fl::remove_fd(fd);
            int when = (read ? FL_READ : 0) | (write ? FL_WRITE : 0);
            if (when)
                Fl::add_fd(fd, when, [](int, void*) { PumpModule(); });
        }
        void ForgetFd(int fd) override { Fl::remove_fd(fd); }
        void WakeAfter(double seconds) override
        {
            Fl::remove_timeout(Wake);
            if (seconds >= 0)
                Fl::add_timeout(seconds, Wake);
        }
        void Later(std::function<void()> work) override
        {
            Fl::add_timeout(0.0, RunLater, new std::function<void()>(std::move(work)));
        }

    private:
        static void Wake(void*) { PumpModule(); }
        static void RunLater(void* data)
        {
            std::unique_ptr<std::function<void()>> work(static_cast<std::function<void()>*>(data));
            (*work)();
        }

        ::accessibility::Program& m_program;
    };

    std::unique_ptr<ToolkitHost> g_host; // kept: a module that could not start may hold it

    // The X server's modifier mask as the layer's flags, by the common layouts' assignment.
    unsigned ModifiersOf(unsigned state)
    {
        using namespace ::accessibility;
        static constexpr std::pair<unsigned, Modifier> kMasks[] = {
            { ShiftMask, Shift },
            { LockMask, CapsLock },
            { ControlMask, Ctrl },
            { Mod1Mask, Alt },
            { Mod2Mask, NumLock },
            { Mod3Mask, Mod3 },
            { Mod4Mask, Super },
            { Mod5Mask, AltGr },
        };
        unsigned flags = 0;
        for (const auto& [mask, flag] : kMasks)
            if (state & mask)
                flags |= flag;
        return flags;
    }

    KeyEvent KeyFrom(XKeyEvent x)
    {
        KeyEvent key;
        key.press = x.type == KeyPress;
        key.modifiers = ModifiersOf(x.state);
        key.keycode = x.keycode;
        key.time = x.time;
        char typed[8];
        KeySym keysym = NoSymbol;
        int length = XLookupString(&x, typed, sizeof typed, &keysym, nullptr);
        key.keysym = static_cast<unsigned>(keysym);
        // The toolkit's text is UTF-8 from the input method; a release has none, so it gets
        // the plain character the key types.
        if (key.press && Fl::event_length() > 0)
            key.text.assign(Fl::event_text(), Fl::event_length());
        else if (length == 1 && static_cast<unsigned char>(typed[0]) >= 0x20
            && static_cast<unsigned char>(typed[0]) < 0x7F)
            key.text.assign(typed, 1);
        return key;
    }

    // Every event passes here while the module runs: a screen reader sees each key before the
    // controls do, and may keep it; the windows' gaining and losing the keyboard is news.
    int Dispatch(int event, Fl_Window* window)
    {
        if (g_sink && (event == FL_KEYDOWN || event == FL_KEYUP) && fl_xevent
            && (fl_xevent->type == KeyPress || fl_xevent->type == KeyRelease)
            && g_sink->Key(KeyFrom(fl_xevent->xkey)))
            return 1;
        int used = Fl::handle_(event, window);
        if (g_sink && (event == FL_FOCUS || event == FL_UNFOCUS))
            g_sink->FocusMoved();
        return used;
    }

    // The module lies beside the libraries of an installed program, or in the build tree.
    std::vector<std::filesystem::path> ModuleCandidates()
    {
        std::error_code error;
        std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
        if (error)
            return {};
        std::filesystem::path folder = exe.parent_path();
        return { folder / QUILLARK_ACCESSIBILITY_INSTALLED / QUILLARK_ACCESSIBILITY_MODULE,
            folder / ".." / "accessibility" / QUILLARK_ACCESSIBILITY_MODULE };
    }

    Window Root() { return RootWindow(fl_display, fl_screen); }
    Atom g_busAtom = None;

    std::function<void()> g_busChanged;

    int WatchRoot(int event)
    {
        if (event != 0 || !fl_xevent || fl_xevent->type != PropertyNotify)
            return 0;
        const XPropertyEvent& property = fl_xevent->xproperty;
        if (property.window == Root() && property.atom == g_busAtom
            && property.state == PropertyNewValue && g_busChanged)
            g_busChanged();
        return 0;
    }

} // namespace

std::string BusAddress()
{
    g_busAtom = XInternAtom(fl_display, "AT_SPI_BUS", False);
    Atom type = None;
    int format = 0;
    unsigned long items = 0, left = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(fl_display, Root(), g_busAtom, 0, 1024, False, AnyPropertyType, &type,
        &format, &items, &left, &data);
    std::string found;
    if (data && type != None && format == 8)
        found.assign(reinterpret_cast<const char*>(data), items);
    if (data)
        XFree(data);
    return found;
}

void WatchBus(std::function<void()> changed)
{
    // The toolkit already has the root window's property changes (it follows the work area),
    // so watching them takes no request.
    const bool watching = static_cast<bool>(g_busChanged);
    g_busChanged = std::move(changed);
    if (g_busChanged && !watching) {
        g_busAtom = XInternAtom(fl_display, "AT_SPI_BUS", False);
        Fl::add_handler(WatchRoot);
    } else if (!g_busChanged && watching) {
        Fl::remove_handler(WatchRoot);
    }
}

Sink* Start(::accessibility::Program& program)
{
    if (g_sink)
        return g_sink;
    for (const std::filesystem::path& path : ModuleCandidates()) {
        void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module)
            continue;
        auto start = reinterpret_cast<::accessibility::StartFunction>(
            dlsym(module, ::accessibility::kStartSymbol));
        g_host = std::make_unique<ToolkitHost>(program);
        Sink* sink = start ? start(*g_host, ::accessibility::kVersion) : nullptr;
        if (!sink)
            return nullptr; // a module that could not start stays loaded: it may hold GLib types
        g_sink = sink;
        Fl::event_dispatch(Dispatch);
        Fl::add_check(PumpCheck);
        return sink;
    }
    return nullptr;
}

void Stop()
{
    if (!g_sink)
        return;
    g_sink->Stop();
    g_sink = nullptr;
    Fl::event_dispatch(nullptr);
    Fl::remove_check(PumpCheck);
}

} // namespace x11::accessibility
