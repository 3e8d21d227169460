// The component layer's platform on Windows: plain Win32 and GDI.
#include "backends/win32/accessibility.h"
#include "backends/win32/fonts.h"
#include "backends/win32/text.h"
#include "backends/win32/window.h"
#include "components/errorbox.h"
#include "components/form.h"
#include "rng/rng.h"
#include "utf8/utf8.h"

#include <windows.h>

namespace win32 {

namespace {

    LocalTime SystemLocalTime()
    {
        SYSTEMTIME t;
        GetLocalTime(&t);
        return { t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond };
    }

    // The key of a key-down message as the dialog keyboard sees it; false for keys it never
    // decides on.
    bool StrokeOf(const MSG& message, KeyStroke& stroke)
    {
        stroke.shift = GetKeyState(VK_SHIFT) < 0;
        stroke.ctrl = GetKeyState(VK_CONTROL) < 0;
        stroke.alt = GetKeyState(VK_MENU) < 0;
        const auto key = static_cast<int>(message.wParam);
        switch (key) {
        case VK_TAB:
            stroke.key = KeyStroke::Tab;
            return true;
        case VK_RETURN:
            stroke.key = KeyStroke::Enter;
            return true;
        case VK_ESCAPE:
            stroke.key = KeyStroke::Escape;
            return true;
        case VK_LEFT:
            stroke.key = KeyStroke::Left;
            return true;
        case VK_UP:
            stroke.key = KeyStroke::Up;
            return true;
        case VK_RIGHT:
            stroke.key = KeyStroke::Right;
            return true;
        case VK_DOWN:
            stroke.key = KeyStroke::Down;
            return true;
        }
        if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) {
            stroke.letter = static_cast<char>(key);
            return true;
        }
        return false;
    }

    // Keys that the focused control does not use go to its form's dialog keyboard, as they do
    // on every platform: a field uses typed characters, arrows and Ctrl+A; a button uses Space.
    // True when the form used the key, which then goes no further.
    bool UsedByDialogKeyboard(const MSG& message)
    {
        if (message.message != WM_KEYDOWN && message.message != WM_SYSKEYDOWN)
            return false;
        FormWindow* window = FormWindow::Of(message.hwnd);
        KeyStroke stroke;
        if (!window || !StrokeOf(message, stroke))
            return false;
        const ChildPeer* focused = ChildPeer::Of(GetFocus());
        const bool inField = focused && focused->TakesText();
        if (inField && stroke.letter == 'A' && stroke.ctrl && !stroke.alt && !stroke.shift) {
            SendMessageW(GetFocus(), EM_SETSEL, 0, -1);
            return true;
        }
        const bool arrow = stroke.key == KeyStroke::Left || stroke.key == KeyStroke::Right
            || stroke.key == KeyStroke::Up || stroke.key == KeyStroke::Down;
        const bool forForm = stroke.key == KeyStroke::Tab || stroke.key == KeyStroke::Enter
            || stroke.key == KeyStroke::Escape || (arrow && !inField)
            || (stroke.letter && (stroke.alt || !inField));
        return forForm && window->Form().DialogKey(stroke);
    }

    class Win32Platform final : public backend::Platform {
    public:
        void Open() override
        {
            SetLocalTimeSource(SystemLocalTime);
            accessibility::Start();
        }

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

        std::unique_ptr<backend::WindowPeer> CreateFormWindow(TForm& form) override
        {
            return std::make_unique<FormWindow>(form);
        }

        void LoopStarts() override { }
        void WaitForEvents() override
        {
            MSG message;
            if (GetMessageW(&message, nullptr, 0, 0) <= 0)
                return;
            if (UsedByDialogKeyboard(message))
                return;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        void LoopEnded() override { accessibility::Stop(); }

        // The system's message box: modal over the program's window, which it disables
        // meanwhile and activates again when it closes.
        void ShowErrorBox(ErrorBox& box, TForm* owner) override
        {
            HWND window = owner ? static_cast<FormWindow&>(owner->Peer()).Handle() : nullptr;
            MessageBoxW(window, Wide(ValidUtf8(box.message)).c_str(),
                Wide(ValidUtf8(box.caption)).c_str(),
                MB_OK | MB_ICONSTOP | (window ? MB_APPLMODAL : MB_TASKMODAL));
        }

        int ScreenDpi() override { return win32::ScreenDpi(); }
        int TextWidth(const TFont& font, std::string_view text) override
        {
            return win32::TextWidth(font, text);
        }
        int TextHeight(const TFont& font) override { return win32::TextHeight(font); }
    };

} // namespace

} // namespace win32

std::unique_ptr<backend::Platform> backend::CreatePlatform()
{
    return std::make_unique<win32::Win32Platform>();
}
