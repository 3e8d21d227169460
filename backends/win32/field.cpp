// A one-line text field: the system's EDIT, whose pastes the layer decides.
#include "backends/win32/control.h"
#include "backends/win32/text.h"
#include "utf8/utf8.h"

#include <algorithm>
#include <cwchar>
#include <memory>
#include <new>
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
        // Text comes in held to the field's limit, whoever sends it: the system's control takes
        // set text of any length, and does work for it that grows faster than the text.
        bool Intercept(UINT message, WPARAM w, LPARAM l, LRESULT& result) override
        {
            switch (message) {
            case WM_PASTE:
                // The layer says what a paste puts in; the system's edit would take it all.
                Paste();
                result = 0;
                return true;
            case WM_CHAR:
                result = 0;
                // The system's edit has no Ctrl+A: it selects all here, as fields do elsewhere.
                if (w == 0x01 && !(GetKeyState(VK_MENU) < 0) && !(GetKeyState(VK_SHIFT) < 0)) {
                    SendMessageW(m_handle, EM_SETSEL, 0, -1);
                    return true;
                }
                // Control characters (Backspace, the clipboard's Ctrl keys) are the system's.
                if (!Printable(w))
                    return false;
                Typed(static_cast<wchar_t>(w));
                return true;
            case WM_SETTEXT:
                result = Held(message, w, l, m_limit);
                return true;
            case EM_REPLACESEL:
                result = Held(message, w, l, Room(m_limit));
                return true;
            case EM_LIMITTEXT: // the field's limit is the layer's, asked by no one else
                result = System(message, static_cast<WPARAM>(m_limit), 0);
                return true;
            }
            return false;
        }

        // How many more units of text the field may take in place of its selection before it
        // holds `limit`.
        int Room(int limit) const
        {
            DWORD start = 0, end = 0;
            System(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
            const auto length = static_cast<long long>(System(WM_GETTEXTLENGTH, 0, 0));
            const long long kept = length - (std::max(start, end) - std::min(start, end));
            return static_cast<int>(std::clamp(limit - kept, 0LL, static_cast<long long>(limit)));
        }

        // A message whose text (in l) goes in: passed on with at most `room` units of it, a
        // surrogate pair never cut in two. Only as much of the text is read as may go in.
        LRESULT Held(UINT message, WPARAM w, LPARAM l, int room) const
        {
            const auto* text = reinterpret_cast<const wchar_t*>(l);
            const auto units = static_cast<std::size_t>(room);
            if (!text || wcsnlen(text, units + 1) <= units)
                return System(message, w, l);
            std::size_t kept = units;
            if (kept > 0 && IS_HIGH_SURROGATE(text[kept - 1]))
                --kept;
            const std::unique_ptr<wchar_t[]> cut(new (std::nothrow) wchar_t[kept + 1]);
            if (!cut)
                return FALSE;
            std::copy(text, text + kept, cut.get());
            cut[kept] = L'\0';
            return System(message, w, reinterpret_cast<LPARAM>(cut.get()));
        }

        static bool Printable(WPARAM c) { return c >= L' ' && c != 0x7F && c <= 0xFFFF; }

        // A character typed, or sent as one, and the characters already posted right behind it
        // for this field: put in as one replacement of the selection, each as if typed alone,
        // held to the limit (a surrogate pair only with room for both). The system's edit works
        // the longer for each character the longer its text (under Wine 8 a character costs
        // 2.7 ms at 1,000 characters and 0.6 s at 32,000), so a flood of posted characters
        // taken one by one kept the player's keys waiting for minutes; taken together it costs a
        // few edits. A player's own keys come one at a time (each becomes a character only once
        // its key has been handled), so typing reaches the limit as on every platform.
        void Typed(wchar_t first)
        {
            // One sent while characters are being taken goes in after them, as it came.
            if (m_run) {
                Take(*m_run, first);
                return;
            }
            Run run { static_cast<std::size_t>(Room(m_limit)), {} };
            m_run = &run;
            struct Done {
                Run*& taking;
                ~Done() { taking = nullptr; }
            } done { m_run };
            Take(run, first);
            // Only what comes next in the queue, so that nothing is put in before a message
            // posted ahead of it. What other programs send meanwhile (a screen reader's
            // questions) is answered while the characters are taken, as the loop would; the
            // system's edit holds to the limit whatever that changed.
            MSG next;
            while (PeekMessageW(
                       &next, nullptr, 0, 0, PM_NOREMOVE | PM_QS_POSTMESSAGE | PM_QS_SENDMESSAGE)
                && next.hwnd == m_handle && next.message == WM_CHAR && Printable(next.wParam)) {
                PeekMessageW(&next, m_handle, WM_CHAR, WM_CHAR, PM_REMOVE | PM_QS_POSTMESSAGE);
                Take(run, static_cast<wchar_t>(next.wParam));
            }
            m_run = nullptr;
            if (!run.kept.empty())
                System(EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(run.kept.c_str()));
        }

        // The characters taken together, and the room the field has left for them.
        struct Run {
            std::size_t room;
            std::wstring kept;
        };
        void Take(Run& run, wchar_t c)
        {
            const bool orphan = IS_LOW_SURROGATE(c) && m_pairRefused;
            m_pairRefused = false;
            if (orphan)
                return; // the half of a pair whose other half found no room
            if (run.room < (IS_HIGH_SURROGATE(c) ? 2u : 1u)) {
                m_pairRefused = IS_HIGH_SURROGATE(c);
                return;
            }
            run.kept.push_back(c);
            --run.room;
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
        bool m_pairRefused = false; // the last character was half of a pair with no room
        Run* m_run = nullptr; // while characters are being taken together
        int m_limit = 0;
    };

} // namespace

std::unique_ptr<backend::FieldPeer> NewFieldPeer(FormWindow& window, backend::Field& field)
{
    return std::make_unique<Field>(window, field);
}

} // namespace win32
