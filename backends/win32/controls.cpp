// The peers of the controls: native EDIT fields, owner-drawn BUTTONs, and labels and shapes
// drawn by the form's window.
#include "backends/win32/gdi.h"
#include "backends/win32/text.h"
#include "backends/win32/window.h"
#include "components/bitbtn.h"
#include "components/edit.h"
#include "components/glyphs.h"
#include "components/label.h"
#include "components/runtime.h"
#include "components/shape.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace win32 {

namespace {

    // --- Drawn by the form's window ----------------------------------------------------------

    template <class Control> class Drawn : public DrawnPeer {
    public:
        Drawn(FormWindow& window, const Control& owner)
            : m_window(window)
            , m_owner(owner)
        {
            window.Adopt(this);
        }
        ~Drawn() override
        {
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
            HBRUSH background = CreateSolidBrush(ColorOf(m_owner.ParentColor()));
            FillRect(context, &area, background);
            DeleteObject(background);
            PaintControl(context, area);
        }

    protected:
        virtual void PaintControl(HDC context, const RECT& area) = 0;

        FormWindow& m_window;
        const Control& m_owner;
        TRect m_bounds;
        bool m_visible = true;
    };

    class Label final : public Drawn<TLabel> {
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

    class Shape final : public Drawn<TShape> {
    public:
        using Drawn::Drawn;

    private:
        // Filled with the brush, outlined in black; a circle fills the largest square that fits.
        void PaintControl(HDC context, const RECT& area) override
        {
            HBRUSH fill = CreateSolidBrush(ColorOf(m_owner.Brush->Color()));
            HGDIOBJ oldBrush = SelectObject(context, fill);
            HGDIOBJ oldPen = SelectObject(context, GetStockObject(BLACK_PEN));
            if (m_owner.Shape() == stCircle) {
                const int d = std::min(m_bounds.width, m_bounds.height);
                const int x = area.left + (m_bounds.width - d) / 2;
                const int y = area.top + (m_bounds.height - d) / 2;
                Ellipse(context, x, y, x + d, y + d);
            } else {
                Rectangle(context, area.left, area.top, area.right, area.bottom);
            }
            SelectObject(context, oldPen);
            SelectObject(context, oldBrush);
            DeleteObject(fill);
        }
    };

    // --- Child windows ----------------------------------------------------------------------

    template <class Base> class Child : public Base, public ChildPeer {
    public:
        ~Child() override
        {
            // Notifications sent while the window goes find no control any more.
            Forget();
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

    protected:
        void Create(FormWindow& window, const wchar_t* type, DWORD style, DWORD extended)
        {
            m_handle = CreateWindowExW(extended, type, L"", WS_CHILD | WS_VISIBLE | style, 0, 0, 0,
                0, window.Handle(), nullptr, GetModuleHandleW(nullptr), nullptr);
            Register(m_handle);
        }

        HWND m_handle = nullptr;
    };

    class Edit final : public Child<backend::EditPeer> {
    public:
        // The most a field holds, as on every platform.
        static constexpr int kLimit = 32767;
        // Characters that come one at a time (typed, or sent as WM_CHAR by any program) go in
        // while the text they leave is at most this long. The system's edit control works the
        // longer for each character the longer its text (under Wine 8 a character costs 2.7 ms
        // at 1,000 characters, 13 ms at 4,000 and 0.6 s at 32,000): 16,000 posted characters
        // held only to the limit kept the player's keys waiting seven and a half minutes, where
        // the first thousand take a quarter of a second and the second thousand more than one.
        // A thousand characters are far more than a guess needs; longer text comes in one piece
        // (a paste, or text set).
        static constexpr int kTypedLimit = 1000;

        Edit(FormWindow& window, TEdit& owner)
            : m_owner(owner)
        {
            Create(window, L"EDIT", WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
            SendMessageW(m_handle, EM_LIMITTEXT, kLimit, 0);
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
            SendMessageW(m_handle, EM_SETSEL, static_cast<WPARAM>(UnitsBefore(text, anchor)),
                static_cast<LPARAM>(UnitsBefore(text, caret)));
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

        void Notified(WORD code) override
        {
            if (code == EN_SETFOCUS)
                m_owner.FocusArrived();
            else if (code == EN_CHANGE && !m_quiet)
                m_owner.UserEdited();
        }
        bool TakesText() const override { return true; }
        TControl& Control() const override { return m_owner; }

    private:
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
            const std::wstring text = WideText();
            return { BytesBefore(text, static_cast<int>(start)),
                BytesBefore(text, static_cast<int>(end)) };
        }

        // Text comes in held to the field's limit, whoever sends it: the system's control takes
        // set text of any length, and does work for it that grows faster than the text.
        bool Intercept(UINT message, WPARAM w, LPARAM l, LRESULT& result) override
        {
            switch (message) {
            case WM_SETTEXT:
                result = Held(message, w, l, kLimit);
                return true;
            case EM_REPLACESEL:
                result = Held(message, w, l, Room(kLimit));
                return true;
            case WM_CHAR:
                result = 0;
                return !Typed(static_cast<wchar_t>(w));
            case EM_LIMITTEXT: // the field's limit is the field's, asked by no one else
                result = System(message, kLimit, 0);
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
        LRESULT Held(UINT message, WPARAM w, LPARAM l, int room)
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

        // Whether a character typed (or sent as one) reaches the system: control characters
        // (Backspace, the clipboard's Ctrl keys) always; text while the field stays within
        // kTypedLimit, a surrogate pair only with room for both.
        bool Typed(wchar_t c)
        {
            const bool orphan = IS_LOW_SURROGATE(c) && m_pairRefused;
            m_pairRefused = false;
            if (orphan)
                return false;
            if (c < L' ' || c == 0x7F)
                return true;
            const int room = Room(kTypedLimit);
            if (IS_HIGH_SURROGATE(c)) {
                m_pairRefused = room < 2;
                return !m_pairRefused;
            }
            return room >= 1;
        }

        TEdit& m_owner;
        bool m_quiet = false;
        bool m_pairRefused = false; // the last character was half of a pair with no room
    };

    // The glyphs, read once from their pictures: a colour per pixel, or none.
    struct Glyph {
        int width = 0, height = 0;
        std::vector<int> pixels; // 0xRRGGBB, or -1 where the picture is empty
    };

    const Glyph* GlyphFor(TBitBtnKind kind)
    {
        auto read = [](const char* const* xpm) {
            Glyph glyph;
            int colours = 0, perPixel = 1;
            std::sscanf(xpm[0], "%d %d %d %d", &glyph.width, &glyph.height, &colours, &perPixel);
            std::map<char, int> palette;
            for (int i = 1; i <= colours; ++i) {
                const std::string line = xpm[i];
                const auto hash = line.find('#');
                palette[line[0]] = hash == std::string::npos
                    ? -1
                    : static_cast<int>(std::strtol(line.c_str() + hash + 1, nullptr, 16));
            }
            for (int y = 0; y < glyph.height; ++y)
                for (int x = 0; x < glyph.width; ++x)
                    glyph.pixels.push_back(palette[xpm[1 + colours + y][x]]);
            return glyph;
        };
        static const Glyph ok = read(kGlyphOk), retry = read(kGlyphRetry),
                           close = read(kGlyphClose);
        switch (kind) {
        case bkOK:
            return &ok;
        case bkRetry:
            return &retry;
        case bkClose:
            return &close;
        case bkCustom:
            break;
        }
        return nullptr;
    }

    // A push button drawn by the program: its kind's picture left of the caption, a dark frame
    // while Enter would press it, a dotted focus frame round the caption.
    class Button final : public Child<backend::ControlPeer> {
    public:
        Button(FormWindow& window, TBitBtn& owner)
            : m_owner(owner)
        {
            Create(window, L"BUTTON", WS_TABSTOP | BS_OWNERDRAW | BS_NOTIFY, 0);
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
                runtime::Dispatch([this] { m_owner.Click(); });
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

        TControl& Control() const override { return m_owner; }

        void Draw(const DRAWITEMSTRUCT& item) override
        {
            HDC context = item.hDC;
            RECT r = item.rcItem;
            if (m_owner.AnswersEnter()) {
                FrameRect(context, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
                InflateRect(&r, -1, -1);
            }
            const bool pushed = item.itemState & ODS_SELECTED;
            DrawFrameControl(context, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED : 0));

            const TFont& font = m_owner.Font();
            const int textWidth = TextWidth(font, m_owner.PlainCaption());
            const int textHeight = TextHeight(font);
            const Glyph* glyph = GlyphFor(m_owner.Kind());
            const int glyphWidth = glyph ? glyph->width + 4 : 0;
            const int shift = pushed ? 1 : 0;
            const int left = r.left + (r.right - r.left - glyphWidth - textWidth) / 2 + shift;
            const int middle = r.top + (r.bottom - r.top) / 2 + shift;
            if (glyph) {
                const int top = middle - glyph->height / 2;
                for (int y = 0; y < glyph->height; ++y)
                    for (int x = 0; x < glyph->width; ++x)
                        if (int c = glyph->pixels[static_cast<size_t>(y * glyph->width + x)];
                            c >= 0)
                            SetPixelV(context, left + x, top + y,
                                RGB((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF));
            }

            // The caption with its '&' letter underlined, as the system draws prefixes.
            RECT text { left + glyphWidth, middle - textHeight / 2, 0, 0 };
            text.right = text.left + textWidth;
            text.bottom = text.top + textHeight;
            HGDIOBJ previous = SelectObject(context, FontFor(font));
            SetTextColor(context, ColorOf(font.Color));
            SetBkMode(context, TRANSPARENT);
            const std::wstring caption = Wide(m_owner.Caption());
            DrawTextW(context, caption.c_str(), static_cast<int>(caption.size()), &text,
                DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOCLIP);
            SelectObject(context, previous);
            if (item.itemState & ODS_FOCUS) {
                RECT frame { text.left - 2, text.top - 1, text.right + 2, text.bottom + 1 };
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

        TBitBtn& m_owner;
        std::wstring m_name;
    };

} // namespace

std::unique_ptr<backend::ControlPeer> NewLabelPeer(FormWindow& window, TLabel& label)
{
    return std::make_unique<Label>(window, label);
}

std::unique_ptr<backend::EditPeer> NewEditPeer(FormWindow& window, TEdit& edit)
{
    return std::make_unique<Edit>(window, edit);
}

std::unique_ptr<backend::ControlPeer> NewShapePeer(FormWindow& window, TShape& shape)
{
    return std::make_unique<Shape>(window, shape);
}

std::unique_ptr<backend::ControlPeer> NewButtonPeer(FormWindow& window, TBitBtn& button)
{
    return std::make_unique<Button>(window, button);
}

} // namespace win32
