// Screen readers on X11: when to load the accessibility module, and the toolkit's event loop it
// runs in.
//
// Off means off: nothing of the module, ATK, GLib or D-Bus is loaded unless an accessibility
// bus runs (AT_SPI_BUS_ADDRESS, or the AT_SPI_BUS property of the root window, which the bus
// launcher sets when the desktop's accessibility switch is on or a screen reader asks for the
// bus) and NO_AT_BRIDGE is not 1. The look happens after the main window's first paint, so
// the start is not delayed; a bus that starts later shows as a PropertyNotify on the root
// window, which costs nothing while nothing happens. So does a bus that replaces the one the
// module is on, and the module joins it; one that goes away closes the module's connection,
// and the module joins the next one.
#include "backends/x11/accessibility.h"

#include "accessibility/contract.h"
#include "backends/x11/toolkit_version.h"
#include "components/application.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

// The toolkit selects the root window's property changes when it opens the display. From
// FLTK 1.4 on the public route is to add PropertyChangeMask to the root's event mask and read
// the changes through Fl::add_system_handler().
QUILLARK_TOOLKIT_INTERNAL("The root window's PropertyChangeMask in backends/x11/accessibility.cpp");

namespace x11::accessibility {

namespace {

    using ::accessibility::Host;
    using ::accessibility::KeyEvent;
    using ::accessibility::Node;
    using ::accessibility::Sink;

    Sink* g_sink = nullptr; // the loaded module, or null
    bool g_armed = false; // the main window's first paint starts the search for a bus
    Atom g_busAtom = None;
    bool g_watchingRoot = false;

    // --- A bus that comes and goes ---
    std::string g_busAddress; // of the bus the module last joined or tried to
    bool g_busLost = false; // the module lost its bus: the same address may serve a new one
    bool g_noModule = false; // none could be loaded: not tried again
    void BusChanged(void*);
    std::string BusAddress();
    // ---

    // --- The module's event loop -----------------------------------------------------------

    void PumpModule()
    {
        if (g_sink)
            g_sink->Pump();
    }

    // Runs before the loop waits, also in a modal box's loop.
    void PumpCheck(void*) { PumpModule(); }

    class ToolkitHost final : public Host {
    public:
        std::string ApplicationName() const override { return Application->Title(); }
        std::vector<Node*> Windows() const override
        {
            return Application->Accessibility().Windows();
        }
        Node* ActiveWindow() const override { return Application->Accessibility().ActiveWindow(); }
        Node* Focus() const override { return Application->Accessibility().Focus(); }
        std::string BusAddress() const override { return x11::accessibility::BusAddress(); }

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
        void BusLost() override
        {
            g_busLost = true;
            if (!Fl::has_timeout(BusChanged))
                Fl::add_timeout(0.0, BusChanged);
        }

    private:
        static void Wake(void*) { PumpModule(); }
        static void RunLater(void* data)
        {
            std::unique_ptr<std::function<void()>> work(static_cast<std::function<void()>*>(data));
            (*work)();
        }
    };

    ToolkitHost g_host;

    KeyEvent KeyFrom(XKeyEvent x)
    {
        KeyEvent key;
        key.press = x.type == KeyPress;
        key.state = x.state;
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
        if (event == FL_FOCUS || event == FL_UNFOCUS)
            Application->Accessibility().FocusMoved();
        return used;
    }

    // --- Finding the bus and loading the module --------------------------------------------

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

    void Load()
    {
        g_noModule = true;
        for (const std::filesystem::path& path : ModuleCandidates()) {
            void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!module)
                continue;
            auto start = reinterpret_cast<::accessibility::StartFunction>(
                dlsym(module, ::accessibility::kStartSymbol));
            Sink* sink = start ? start(g_host, ::accessibility::kVersion) : nullptr;
            if (!sink)
                return; // a module that could not start stays loaded: it may hold GLib types
            g_noModule = false;
            g_sink = sink;
            Application->Accessibility().Connect(sink);
            Fl::event_dispatch(Dispatch);
            Fl::add_check(PumpCheck);
            g_sink->FocusMoved();
            g_sink->Pump();
            return;
        }
    }

    Window Root() { return RootWindow(fl_display, fl_screen); }

    // The address of the accessibility bus that runs now, or empty.
    std::string BusAddress()
    {
        const char* address = std::getenv("AT_SPI_BUS_ADDRESS");
        if (address && *address)
            return address;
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

    // --- A bus that comes and goes ---

    // A bus appeared, another replaced it, or the module lost its own: load the module, or have
    // it join the bus that runs now. A bus it tried before is tried again only once it is lost.
    void BusChanged(void*)
    {
        std::string address = BusAddress();
        if (address.empty())
            return; // none runs now: one that starts shows on the root window
        bool lost = std::exchange(g_busLost, false);
        if (address == g_busAddress && !lost)
            return;
        g_busAddress = address;
        if (g_sink)
            g_sink->Rejoin();
        else if (!g_noModule)
            Load();
    }

    int WatchRoot(int event)
    {
        if (event != 0 || !fl_xevent || fl_xevent->type != PropertyNotify)
            return 0;
        const XPropertyEvent& property = fl_xevent->xproperty;
        if (property.window == Root() && property.atom == g_busAtom
            && property.state == PropertyNewValue && !Fl::has_timeout(BusChanged)) {
            // Not from here: the toolkit is walking its list of handlers.
            Fl::add_timeout(0.0, BusChanged);
        }
        return 0;
    }

    void StopWatchingRoot()
    {
        if (!g_watchingRoot)
            return;
        g_watchingRoot = false;
        Fl::remove_handler(WatchRoot);
    }

    // ---

    // The root window's property changes are watched for the program's life, for a bus that
    // starts, or one that replaces the module's, unless the environment names the bus. Under a
    // window manager they come whenever a window is activated or stacked; never while nothing
    // happens.
    void LookForBus(void*)
    {
        // The toolkit already has the root window's property changes (it follows the work
        // area), so watching them takes no request.
        const char* named = std::getenv("AT_SPI_BUS_ADDRESS");
        if (!(named && *named)) {
            g_watchingRoot = true;
            Fl::add_handler(WatchRoot);
        }
        BusChanged(nullptr);
    }

} // namespace

void StartAfterFirstPaint()
{
    const char* refused = std::getenv("NO_AT_BRIDGE");
    if (refused && std::atoi(refused) == 1)
        return;
    g_armed = !g_sink;
}

void Stop()
{
    g_armed = false;
    StopWatchingRoot();
    Fl::remove_timeout(BusChanged);
    if (!g_sink)
        return;
    Application->Accessibility().Connect(nullptr);
    g_sink->Stop();
    g_sink = nullptr;
    Fl::event_dispatch(nullptr);
    Fl::remove_check(PumpCheck);
}

void Painted()
{
    if (!g_armed)
        return;
    g_armed = false;
    Fl::add_timeout(0.0, LookForBus);
}

} // namespace x11::accessibility
