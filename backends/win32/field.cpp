// The peers of the controls: native EDIT fields, owner-drawn BUTTONs, and labels and shapes
// drawn by the form's window.
#include "backends/win32/fonts.h"
#include "backends/win32/text.h"
#include "backends/win32/window.h"
#include "utf8/utf8.h"

#include <algorithm>
#include <cwchar>
#include <string>

namespace win32 {

namespace {

    // --- Drawn by the form's window ----------------------------------------------------------

    template <class Owner> class Drawn : public DrawnPeer {
    public:
        Drawn(FormWindow& window, Owner& owner)
            : m_window(window)
            , m_owner(owner)
        {
            window.Adopt(this);
            window.Join(owner, nullptr);
        }
        ~Drawn() override
        {
            m_window.Leave(m_owner);
            m_window.Release(this);
            m_window.Invalidate(m_bounds);
        }
        void SetBounds(const TRect& bounds) override
        {
            m_window.Invalidate(m_bounds);
            m_bounds = bounds;
            m_window.Invalidate(m_bounds);
        }
        void SetVisible(bool visible) override
        {
            m_visible = visible;
            m_window.Invalidate(m_bounds);
        }
        void Repaint() override { m_window.Invalidate(m_bounds); }
        void TakeFocus() override { }
        bool HasFocus() const override { return false; }
        void Paint(HDC context) override
        {
            if (!m_visible)
                return;
            RECT area { m_bounds.left, m_bounds.top, m_bounds.left + m_bounds.width,
                m_bounds.top + m_bounds.height };
            HBRUSH background = CreateSolidBrush(ColorOf(m_owner.Background()));
            FillRect(context, &area, background);
            DeleteObject(background);
            PaintControl(context, area);
        }

    protected:
        virtual void PaintControl(HDC context, const RECT& area) = 0;

        FormWindow& m_window;
        Owner& m_owner;
        TRect m_bounds;
        bool m_visible = true;
    };

    class Label final : public Drawn<backend::Label> {
    public:
        using Drawn::Drawn;

    private:
        // Plain text: no '&' underlines.
        void PaintControl(HDC context, const RECT& area) override
        {
            const TFont& font = m_owner.Font();
            const std::wstring text = Wide(m_owner.Caption());
            HGDIOBJ previous = SelectObject(context, FontFor(font));
            SetTextColor(context, ColorOf(font.Color));
            SetBkMode(context, TRANSPARENT);
            ExtTextOutW(context, area.left, area.top, ETO_CLIPPED, &area, text.c_str(),
                static_cast<UINT>(text.size()), nullptr);
            SelectObject(context, previous);
        }
    };

    class Shape final : public Drawn<backend::Shape> {
    public:
        using Drawn::Drawn;

    private:
        void PaintControl(HDC context, const RECT& area) override
        {
            const backend::ShapeFace face = m_owner.Face();
            HBRUSH fill = CreateSolidBrush(ColorOf(face.fill));
            HGDIOBJ oldBrush = SelectObject(context, fill);
            HGDIOBJ oldPen = SelectObject(context, GetStockObject(BLACK_PEN));
            const int left = area.left + face.outline.left, top = area.top + face.outline.top;
            const int right = left + face.outline.width, bottom = top + face.outline.height;
            if (face.circle)
                Ellipse(context, left, top, right, bottom);
            else
                Rectangle(context, left, top, right, bottom);
            SelectObject(context, oldPen);
            SelectObject(context, oldBrush);
            DeleteObject(fill);
        }
    };

    // --- Child windows ----------------------------------------------------------------------

    template <class Base, class Kind> class Child : public Base, public ChildPeer {
    public:
        ~Child() override
        {
            m_window.Leave(m_owner);
            // Notifications sent while the window goes find no control any more.
            SetWindowLongPtrW(m_handle, GWLP_USERDATA, 0);
            DestroyWindow(m_handle);
        }
        void SetBounds(const TRect& b) override
        {
            MoveWindow(m_handle, b.left, b.top, b.width, b.height, TRUE);
        }
        void SetVisible(bool visible) override
        {
            ShowWindow(m_handle, visible ? SW_SHOWNA : SW_HIDE);
        }
        void Repaint() override { InvalidateRect(m_handle, nullptr, TRUE); }
        void TakeFocus() override { SetFocus(m_handle); }
        bool HasFocus() const override { return GetFocus() == m_handle; }
        backend::Control& Owner() const override { return m_owner; }

    protected:
        Child(FormWindow& window, Kind& owner)
            : m_window(window)
            , m_owner(owner)
        {
        }
        void Create(const wchar_t* type, DWORD style, DWORD extended)
        {
            m_handle = CreateWindowExW(extended, type, L"", WS_CHILD | WS_VISIBLE | style, 0, 0, 0,
                0, m_window.Handle(), nullptr, GetModuleHandleW(nullptr), nullptr);
            Register(m_handle);
            m_window.Join(m_owner, m_handle);
        }

        FormWindow& m_window;
        Kind& m_owner;
        HWND m_handle = nullptr;
    };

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

    // A push button drawn by the program from the face its owner lays out.
    class Button final : public Child<backend::ControlPeer, backend::Button> {
    public:
        Button(FormWindow& window, backend::Button& owner)
            : Child(window, owner)
        {
            Create(L"BUTTON", WS_TABSTOP | BS_OWNERDRAW | BS_NOTIFY, 0);
            UpdateName();
        }
        void Repaint() override
        {
            UpdateName();
            Child::Repaint();
        }

        void Notified(WORD code) override
        {
            switch (code) {
            case BN_CLICKED:
                m_owner.Pressed();
                break;
            case BN_SETFOCUS:
                m_owner.FocusArrived();
                InvalidateRect(m_handle, nullptr, TRUE);
                break;
            case BN_KILLFOCUS:
                InvalidateRect(m_handle, nullptr, TRUE);
                break;
            }
        }

        void Draw(const DRAWITEMSTRUCT& item) override
        {
            HDC context = item.hDC;
            const backend::ButtonFace face
                = m_owner.Face(item.itemState & ODS_SELECTED, item.itemState & ODS_FOCUS);
            const int x = item.rcItem.left, y = item.rcItem.top;
            RECT r = item.rcItem;
            if (face.defaultFrame)
                FrameRect(context, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
            RECT bevel { x + face.bevel.left, y + face.bevel.top,
                x + face.bevel.left + face.bevel.width, y + face.bevel.top + face.bevel.height };
            DrawFrameControl(
                context, &bevel, DFC_BUTTON, DFCS_BUTTONPUSH | (face.pushed ? DFCS_PUSHED : 0));

            if (const Glyph* glyph = face.glyph) {
                const int left = x + face.glyphPlace.left, top = y + face.glyphPlace.top;
                for (int row = 0; row < glyph->height; ++row)
                    for (int col = 0; col < glyph->width; ++col)
                        if (int c = glyph->pixels[static_cast<size_t>(row * glyph->width + col)];
                            c >= 0)
                            SetPixelV(context, left + col, top + row,
                                RGB((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF));
            }

            // The caption with its '&' letter underlined, as the system draws prefixes.
            RECT text { x + face.text.left, y + face.text.top, x + face.text.left + face.text.width,
                y + face.text.top + face.text.height };
            HGDIOBJ previous = SelectObject(context, FontFor(face.font));
            SetTextColor(context, ColorOf(face.font.Color));
            SetBkMode(context, TRANSPARENT);
            const std::wstring caption = Wide(face.marked);
            DrawTextW(context, caption.c_str(), static_cast<int>(caption.size()), &text,
                DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOCLIP);
            SelectObject(context, previous);
            if (face.focusFrame) {
                RECT frame { x + face.focus.left, y + face.focus.top,
                    x + face.focus.left + face.focus.width,
                    y + face.focus.top + face.focus.height };
                DrawFocusRect(context, &frame);
            }
        }

    private:
        // The window's text is what a screen reader names the button by.
        void UpdateName()
        {
            const std::wstring name = Wide(m_owner.Caption());
            if (name != m_name) {
                m_name = name;
                SetWindowTextW(m_handle, name.c_str());
            }
        }

        std::wstring m_name;
    };

} // namespace

std::unique_ptr<backend::ControlPeer> NewLabelPeer(FormWindow& window, backend::Label& label)
{
    return std::make_unique<Label>(window, label);
}

std::unique_ptr<backend::FieldPeer> NewFieldPeer(FormWindow& window, backend::Field& field)
{
    return std::make_unique<Field>(window, field);
}

std::unique_ptr<backend::ControlPeer> NewShapePeer(FormWindow& window, backend::Shape& shape)
{
    return std::make_unique<Shape>(window, shape);
}

std::unique_ptr<backend::ControlPeer> NewButtonPeer(FormWindow& window, backend::Button& button)
{
    return std::make_unique<Button>(window, button);
}

} // namespace win32
