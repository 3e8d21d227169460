// A one-line text field: the system's EDIT, whose pastes the layer decides.
#include "backends/win32/control.h"
#include "backends/win32/text.h"
#include "utf8/utf8.h"

#include <algorithm>
#include <cwchar>
#include <string>

namespace win32 {

namespace {

    class Field final : public Child<backend::FieldPeer, backend::Field> {
    public:
        Field(FormWindow& window, backend::Field& owner)
            : Child(window, owner)
        {
            Create(L"EDIT", WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
        }

        std::string Text() const override { return Narrow(WideText()); }
        void SetText(std::string_view text) override
        {
            // Text set by the program is no edit of the player's.
            m_quiet = true;
            SetWindowTextW(m_handle, Wide(text).c_str());
            m_quiet = false;
            const auto end = static_cast<WPARAM>(GetWindowTextLengthW(m_handle));
            SendMessageW(m_handle, EM_SETSEL, end, static_cast<LPARAM>(end));
        }
        // The system keeps no direction for a selection: the caret is taken to be at its end.
        int Caret() const override { return Selection().second; }
        int Anchor() const override { return Selection().first; }
        void Select(int anchor, int caret) override
        {
            const std::string text = Text();
            SendMessageW(m_handle, EM_SETSEL, Utf16Offset(text, static_cast<std::size_t>(anchor)),
                static_cast<LPARAM>(Utf16Offset(text, static_cast<std::size_t>(caret))));
        }
        void Replace(int from, int to, std::string_view text) override
        {
            Select(from, to);
            SendMessageW(
                m_handle, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(Wide(text).c_str()));
        }
        void SetFont(const TFont& font) override
        {
            SendMessageW(m_handle, WM_SETFONT, reinterpret_cast<WPARAM>(FontFor(font)), TRUE);
        }
        void SetLimit(int characters) override
        {
            m_limit = characters;
            SendMessageW(m_handle, EM_LIMITTEXT, static_cast<WPARAM>(characters), 0);
        }

        void Notified(WORD code) override
        {
            if (code == EN_SETFOCUS)
                m_owner.FocusArrived();
            else if (code == EN_CHANGE && !m_quiet)
                m_owner.Edited();
        }

    private:
        bool Intercept(UINT message, WPARAM w, LPARAM, LRESULT& result) override
        {
            switch (message) {
            case WM_PASTE:
                // The layer says what a paste puts in; the system's edit would take it all.
                Paste();
                result = 0;
                return true;
            case WM_CHAR:
                // The system's edit has no Ctrl+A: it selects all here, as fields do elsewhere.
                if (w == 0x01 && !(GetKeyState(VK_MENU) < 0) && !(GetKeyState(VK_SHIFT) < 0)) {
                    SendMessageW(m_handle, EM_SETSEL, 0, -1);
                    result = 0;
                    return true;
                }
                break;
            }
            return false;
        }

        // The clipboard's text, at most as much as a full field could take.
        void Paste()
        {
            if (!OpenClipboard(m_handle))
                return;
            std::wstring text;
            if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
                const std::size_t units = GlobalSize(data) / sizeof(wchar_t);
                if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
                    const std::size_t room = 2 * static_cast<std::size_t>(m_limit);
                    text.assign(chars, wcsnlen(chars, std::min(units, room)));
                    GlobalUnlock(data);
                }
            }
            CloseClipboard();
            if (!text.empty())
                m_owner.Pasted(Narrow(text));
        }

        std::wstring WideText() const
        {
            std::wstring text(static_cast<size_t>(GetWindowTextLengthW(m_handle)) + 1, L'\0');
            text.resize(static_cast<size_t>(
                GetWindowTextW(m_handle, text.data(), static_cast<int>(text.size()))));
            return text;
        }
        std::pair<int, int> Selection() const
        {
            DWORD start = 0, end = 0;
            SendMessageW(m_handle, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                reinterpret_cast<LPARAM>(&end));
            const std::string text = Text();
            return { static_cast<int>(Utf8Offset(text, start)),
                static_cast<int>(Utf8Offset(text, end)) };
        }

        bool m_quiet = false;
        int m_limit = 0;
    };

} // namespace

std::unique_ptr<backend::FieldPeer> NewFieldPeer(FormWindow& window, backend::Field& field)
{
    return std::make_unique<Field>(window, field);
}

} // namespace win32
