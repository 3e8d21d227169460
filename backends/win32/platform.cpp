// The component layer's platform on Windows: plain Win32 and GDI.
//
// What it realises of components/backend.h, besides everything required:
//   [ ] Field::CaretMoved     the caret is read when asked; screen readers follow the system's own
//   [ ] Field::Paste          the clipboard answers at once: Field::Pasted
//   [ ] Window::Painted       no module to load
//   [ ] Box::Shown            the box is the system's own, which screen readers read themselves
//   [ ] WindowPeer::SetTaskbarName  the taskbar shows the caption
//   [x] WindowPeer::Frame     the system's frame for the window's style (AdjustWindowRectEx)
//   [x] BuiltInAccessibility  MSAA, answered by the windows themselves (accessibility.cpp)
//   [ ] AccessibilityBusAddress, WatchAccessibilityBus, StartAccessibility, StopAccessibility
//   [ ] WatchSessionAccessibility, SessionAccessibilityNow, AskSessionAccessibilityBus
#include "backends/win32/fonts.h"
#include "backends/win32/text.h"
#include "backends/win32/window.h"
#include "utf8/utf8.h"

#include <windows.h>

#include <map>

namespace win32 {

namespace {

    // The key of a key-down message in the layer's terms.
    KeyStroke StrokeOf(const MSG& message)
    {
        KeyStroke stroke;
        stroke.shift = GetKeyState(VK_SHIFT) < 0;
        stroke.ctrl = GetKeyState(VK_CONTROL) < 0;
        stroke.alt = GetKeyState(VK_MENU) < 0;
        const auto key = static_cast<int>(message.wParam);
        switch (key) {
        case VK_TAB:
            stroke.key = KeyStroke::Tab;
            break;
        case VK_RETURN:
            stroke.key = KeyStroke::Enter;
            break;
        case VK_ESCAPE:
            stroke.key = KeyStroke::Escape;
            break;
        case VK_LEFT:
            stroke.key = KeyStroke::Left;
            break;
        case VK_UP:
            stroke.key = KeyStroke::Up;
            break;
        case VK_RIGHT:
            stroke.key = KeyStroke::Right;
            break;
        case VK_DOWN:
            stroke.key = KeyStroke::Down;
            break;
        case VK_SPACE:
            stroke.key = KeyStroke::Space;
            break;
        default:
            if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))
                stroke.letter = static_cast<char>(key);
            break;
        }
        return stroke;
    }

    // A key that the focused control does not keep goes to its window's dialog keyboard; true
    // when that used it, and the key then goes no further.
    bool UsedByDialogKeyboard(const MSG& message)
    {
        if (message.message != WM_KEYDOWN && message.message != WM_SYSKEYDOWN)
            return false;
        FormWindow* window = FormWindow::Of(message.hwnd);
        if (!window)
            return false;
        const KeyStroke stroke = StrokeOf(message);
        const ChildPeer* focused = ChildPeer::Of(GetFocus());
        if (focused && focused->Owner().Keeps(stroke))
            return false;
        return window->Owner().DialogKey(stroke);
    }

    // Thread timers: the system calls them back from whichever loop runs, the message box's too.
    std::map<UINT_PTR, std::function<void()>>& Timers()
    {
        static std::map<UINT_PTR, std::function<void()>> timers;
        return timers;
    }

    void CALLBACK TimerFired(HWND, UINT, UINT_PTR id, DWORD)
    {
        KillTimer(nullptr, id);
        auto at = Timers().find(id);
        if (at == Timers().end())
            return;
        std::function<void()> work = std::move(at->second);
        Timers().erase(at);
        backend::HandleEvent(work);
    }

    class Timer final : public backend::Timer {
    public:
        Timer(double seconds, std::function<void()> work)
            : m_id(SetTimer(nullptr, 0, static_cast<UINT>(seconds * 1000 + 0.5), TimerFired))
        {
            if (m_id)
                Timers()[m_id] = std::move(work);
        }
        ~Timer() override
        {
            if (m_id && Timers().erase(m_id))
                KillTimer(nullptr, m_id);
        }

    private:
        UINT_PTR m_id;
    };

    class Win32Platform final : public backend::Platform {
    public:
        void Open(std::string_view) override { }

        std::string ProgramPath() const override
        {
            std::wstring path(MAX_PATH, L'\0');
            for (;;) {
                const DWORD length
                    = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
                if (length < path.size()) {
                    path.resize(length);
                    break;
                }
                path.resize(path.size() * 2);
            }
            std::string utf8 = Narrow(path);
            for (char& c : utf8)
                if (c == '\\')
                    c = '/';
            return utf8;
        }

        // The system's own case mapping, the same for every player (the invariant locale).
        char32_t LowerCase(char32_t c) const override
        {
            std::string one;
            AppendUtf8(one, c);
            const std::wstring wide = Wide(one);
            wchar_t lower[4] = {};
            const int units = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, wide.c_str(),
                static_cast<int>(wide.size()), lower, 4, nullptr, nullptr, 0);
            if (units <= 0)
                return c;
            const std::string mapped = Narrow(std::wstring_view(lower, static_cast<size_t>(units)));
            std::size_t pos = 0;
            const char32_t result = DecodeUtf8(mapped, pos);
            return pos == mapped.size() ? result : c;
        }

        std::unique_ptr<backend::WindowPeer> CreateFormWindow(backend::Window& window) override
        {
            return std::make_unique<FormWindow>(window);
        }

        void Run() override
        {
            m_quit = false;
            MSG message;
            while (!m_quit) {
                if (GetMessageW(&message, nullptr, 0, 0) <= 0 || UsedByDialogKeyboard(message))
                    continue;
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        }
        void Quit() override { m_quit = true; }

        // The system's message box: modal over the program's window, which it disables
        // meanwhile and activates again when it closes.
        void ShowBox(const backend::BoxLayout& layout, backend::WindowPeer* owner,
            backend::Box& box) override
        {
            HWND window = owner ? static_cast<FormWindow*>(owner)->Handle() : nullptr;
            MessageBoxW(window, Wide(layout.message).c_str(), Wide(layout.caption).c_str(),
                MB_OK | MB_ICONSTOP | (window ? MB_APPLMODAL : MB_TASKMODAL));
            box.Closed();
        }

        int ScreenDpi() override { return win32::ScreenDpi(); }
        TRect WorkArea() override
        {
            RECT area {};
            SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
            return { area.left, area.top, area.right - area.left, area.bottom - area.top };
        }
        int TextWidth(const TFont& font, std::string_view text) override
        {
            return win32::TextWidth(font, text);
        }
        int TextHeight(const TFont& font) override { return win32::TextHeight(font); }

        std::unique_ptr<backend::Timer> StartTimer(
            double seconds, std::function<void()> work) override
        {
            return std::make_unique<Timer>(seconds, std::move(work));
        }
        std::chrono::steady_clock::time_point Now() override
        {
            return std::chrono::steady_clock::now();
        }

        ::accessibility::Sink* BuiltInAccessibility() override { return &accessibility::Events(); }

    private:
        bool m_quit = false;
    };

} // namespace

} // namespace win32

std::unique_ptr<backend::Platform> backend::CreatePlatform()
{
    return std::make_unique<win32::Win32Platform>();
}
