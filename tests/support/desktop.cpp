// A private desktop for one test: X server, window manager, programs, outside views.
#include "tests/support/desktop.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace desktop {

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds patience)
{
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

namespace {

    // Starts argv with the environment additions; keepFd stays open in the child, and quiet
    // children write nowhere.
    pid_t Spawn(std::vector<std::string>& argv, const std::vector<std::string>& environment,
        int keepFd, bool quiet)
    {
        pid_t pid = fork();
        if (pid != 0)
            return pid;
        for (const std::string& variable : environment)
            putenv(const_cast<char*>(variable.c_str()));
        if (quiet) {
            int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
        }
        for (int fd = 3; fd < 1024; ++fd)
            if (fd != keepFd)
                close(fd);
        std::vector<char*> args;
        for (std::string& a : argv)
            args.push_back(a.data());
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }

    int StatusOf(int raw) { return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw); }

} // namespace

Process::Process(std::vector<std::string> argv, std::vector<std::string> environment)
{
    // The game's own output is worth seeing when a test fails; the servers' notes are not.
    const bool quiet = argv.front() == "Xvfb" || argv.front() == "openbox";
    int keepFd = -1;
    for (size_t i = 0; i + 1 < argv.size(); ++i)
        if (argv[i] == "-displayfd")
            keepFd = std::atoi(argv[i + 1].c_str());
    m_pid = Spawn(argv, environment, keepFd, quiet);
}

Process::~Process()
{
    if (m_pid > 0 && !m_status) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
}

bool Process::Running()
{
    if (m_status || m_pid <= 0)
        return false;
    int raw = 0;
    if (waitpid(m_pid, &raw, WNOHANG) == m_pid) {
        m_status = StatusOf(raw);
        return false;
    }
    return true;
}

std::optional<int> Process::WaitForExit(std::chrono::milliseconds patience)
{
    WaitFor([this] { return !Running(); }, patience);
    return m_status;
}

XServer::XServer(std::string resources, int screenDpi, std::string screen)
{
    // Windows come and go while a test looks at them: a request about one that has just gone
    // fails, which is no reason to end the test program.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    int fds[2];
    if (pipe(fds) != 0)
        return;
    m_server.emplace(
        std::vector<std::string> { "Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
            screen, "-dpi", std::to_string(screenDpi), "-noreset", "-nolisten", "tcp" });
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    if (number.empty())
        return;
    m_name = ":" + number;
    m_display = XOpenDisplay(m_name.c_str());
    if (m_display && !resources.empty()) {
        XChangeProperty(m_display, DefaultRootWindow(m_display), XA_RESOURCE_MANAGER, XA_STRING, 8,
            PropModeReplace, reinterpret_cast<const unsigned char*>(resources.data()),
            static_cast<int>(resources.size()));
        XSync(m_display, False);
    }
}

XServer::~XServer()
{
    if (m_display)
        XCloseDisplay(m_display);
}

WindowManager::WindowManager(XServer& server)
    : m_server(server)
{
    m_process.emplace(std::vector<std::string> { "openbox", "--sm-disable" },
        std::vector<std::string> { server.Environment() });
}

bool WindowManager::Managing()
{
    std::vector<long> check = CardinalsProperty(m_server.Connection(),
        DefaultRootWindow(m_server.Connection()), "_NET_SUPPORTING_WM_CHECK");
    return !check.empty() && check[0] != 0;
}

bool WindowManager::Ready()
{
    return m_process && WaitFor([this] { return Managing(); });
}

bool WindowManager::Restart()
{
    // A window manager that starts sets its check window on the root anew; the old one's
    // value may well be the same number.
    Display* d = m_server.Connection();
    const Window root = DefaultRootWindow(d);
    const Atom check = Intern(d, "_NET_SUPPORTING_WM_CHECK");
    XSelectInput(d, root, PropertyChangeMask);
    XSync(d, False);
    Process restart({ "openbox", "--restart" }, { m_server.Environment() });
    restart.WaitForExit();
    const bool restarted = WaitFor([&] {
        XEvent e;
        while (XCheckTypedWindowEvent(d, root, PropertyNotify, &e))
            if (e.xproperty.atom == check && e.xproperty.state == PropertyNewValue)
                return true;
        return false;
    });
    XSelectInput(d, root, NoEventMask);
    return restarted && Managing();
}

Atom Intern(Display* display, const char* name) { return XInternAtom(display, name, False); }

namespace {

    std::optional<Window> Search(Display* d, Window parent, const std::string& name)
    {
        Window root, up, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(d, parent, &root, &up, &children, &count))
            return std::nullopt;
        std::optional<Window> found;
        for (unsigned i = 0; i < count && !found; ++i) {
            std::optional<Text> title = TextProperty(d, children[i], "_NET_WM_NAME");
            XClassHint hint {};
            const bool client = XGetClassHint(d, children[i], &hint);
            if (client) {
                XFree(hint.res_name);
                XFree(hint.res_class);
            }
            if (client && title && title->utf8 == name)
                found = children[i];
            else
                found = Search(d, children[i], name);
        }
        if (children)
            XFree(children);
        return found;
    }

} // namespace

std::optional<Window> FindWindow(Display* display, const std::string& name)
{
    XSync(display, False);
    return Search(display, DefaultRootWindow(display), name);
}

Window FrameOf(Display* display, Window window)
{
    Window current = window;
    for (;;) {
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, current, &root, &parent, &children, &count))
            return current;
        if (children)
            XFree(children);
        if (parent == root)
            return current;
        current = parent;
    }
}

Geometry GeometryOf(Display* display, Window window)
{
    XWindowAttributes a {};
    Geometry g;
    if (!XGetWindowAttributes(display, window, &a))
        return g;
    Window child;
    XTranslateCoordinates(display, window, a.root, 0, 0, &g.x, &g.y, &child);
    g.width = a.width;
    g.height = a.height;
    return g;
}

std::optional<Text> TextProperty(Display* display, Window window, const char* property)
{
    XTextProperty value {};
    if (!XGetTextProperty(display, window, &value, Intern(display, property)) || !value.value)
        return std::nullopt;
    Text text;
    if (char* type = XGetAtomName(display, value.encoding)) {
        text.type = type;
        XFree(type);
    }
    char** list = nullptr;
    int count = 0;
    if (Xutf8TextPropertyToTextList(display, &value, &list, &count) >= 0 && count > 0) {
        text.utf8 = list[0];
        XFreeStringList(list);
    }
    XFree(value.value);
    return text;
}

namespace {

    std::vector<long> LongsProperty(
        Display* display, Window window, const char* property, Atom type)
    {
        Atom actual;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        std::vector<long> values;
        if (XGetWindowProperty(display, window, Intern(display, property), 0, 1024, False, type,
                &actual, &format, &count, &after, &data)
                == Success
            && data && format == 32)
            values.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
        if (data)
            XFree(data);
        return values;
    }

} // namespace

std::vector<std::string> AtomListProperty(Display* display, Window window, const char* property)
{
    std::vector<std::string> names;
    for (long atom : LongsProperty(display, window, property, XA_ATOM))
        if (char* name = XGetAtomName(display, static_cast<Atom>(atom))) {
            names.emplace_back(name);
            XFree(name);
        }
    return names;
}

std::vector<long> CardinalsProperty(Display* display, Window window, const char* property)
{
    return LongsProperty(display, window, property, AnyPropertyType);
}

void Key(Display* display, unsigned long keysym, unsigned modifiers)
{
    auto send = [display](KeySym k, bool press) {
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, k), press, CurrentTime);
    };
    const std::pair<unsigned, KeySym> held[]
        = { { WithShift, XK_Shift_L }, { WithCtrl, XK_Control_L }, { WithAlt, XK_Alt_L } };
    for (auto [flag, key] : held)
        if (modifiers & flag)
            send(key, true);
    send(keysym, true);
    send(keysym, false);
    for (auto [flag, key] : held)
        if (modifiers & flag)
            send(key, false);
    XSync(display, False);
}

void Type(Display* display, const std::string& text)
{
    for (char c : text) {
        const bool upper = c >= 'A' && c <= 'Z';
        Key(display, upper ? static_cast<KeySym>(c - 'A' + 'a') : static_cast<KeySym>(c),
            upper ? WithShift : NoModifier);
    }
}

namespace {

    void AskWindowManager(Display* display, Window window, const char* message, long a, long b = 0)
    {
        XEvent e {};
        e.xclient.type = ClientMessage;
        e.xclient.window = window;
        e.xclient.message_type = Intern(display, message);
        e.xclient.format = 32;
        e.xclient.data.l[0] = a;
        e.xclient.data.l[1] = b;
        XSendEvent(display, DefaultRootWindow(display), False,
            SubstructureRedirectMask | SubstructureNotifyMask, &e);
        XSync(display, False);
    }

} // namespace

void Minimise(Display* display, Window window)
{
    XIconifyWindow(display, window, DefaultScreen(display));
    XSync(display, False);
}

void Activate(Display* display, Window window)
{
    AskWindowManager(display, window, "_NET_ACTIVE_WINDOW", 2, CurrentTime); // 2: a pager asks
}

bool WaitForFocus(Display* display, Window window, std::chrono::milliseconds patience)
{
    return WaitFor(
        [&] {
            Window focus = None;
            int revert;
            XGetInputFocus(display, &focus, &revert);
            return focus == window;
        },
        patience);
}

void SwitchWorkspace(Display* display, int workspace)
{
    AskWindowManager(display, DefaultRootWindow(display), "_NET_CURRENT_DESKTOP", workspace);
}

std::optional<std::string> SelectionText(Display* display, const char* selection)
{
    Window requestor
        = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    const Atom property = Intern(display, "QUILLARK_TEST_SELECTION");
    XConvertSelection(display, Intern(display, selection), Intern(display, "UTF8_STRING"), property,
        requestor, CurrentTime);
    XFlush(display);
    XEvent event {};
    const bool answered = WaitFor([&] {
        return XCheckTypedWindowEvent(display, requestor, SelectionNotify, &event) == True;
    });
    std::optional<std::string> text;
    if (answered && event.xselection.property != None) {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, requestor, property, 0, 1 << 20, True, AnyPropertyType,
                &type, &format, &count, &after, &data)
                == Success
            && data) {
            text = std::string(reinterpret_cast<char*>(data), count);
            XFree(data);
        }
    }
    XDestroyWindow(display, requestor);
    return text;
}

} // namespace desktop
