// A push button: an owner-drawn BUTTON, drawn from the face its owner lays out.
#include "backends/win32/control.h"
#include "backends/win32/text.h"

#include <string>

namespace win32 {

namespace {

    // Keeps nothing of its looks between paints: Draw asks the owner for a fresh face each time,
    // so a change shows once the window is invalidated.
    class Button final : public Child<backend::ControlPeer, backend::Button> {
    public:
        Button(FormWindow& window, backend::Button& owner)
            : Child(window, owner)
        {
            // BS_OWNERDRAW has the system ask for Draw; without BS_NOTIFY the two focus codes in
            // Notified would not be sent. This comes before UpdateName, which needs the window's
            // handle.
            Create(L"BUTTON", WS_TABSTOP | BS_OWNERDRAW | BS_NOTIFY, 0);
            UpdateName();
        }
        void Repaint() override
        {
            // Brings the window's text up to date with a changed caption, which Draw alone would
            // not do.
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
                // The face depends on focus, so both gaining and losing it redraw the whole
                // button.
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
            // The face's places are offsets from the button's corner with a width and height,
            // while a RECT wants its far edges: left 1 and width 70 at x = 0 give 1 to 71.
            RECT bevel { x + face.bevel.left, y + face.bevel.top,
                x + face.bevel.left + face.bevel.width, y + face.bevel.top + face.bevel.height };
            DrawFrameControl(
                context, &bevel, DFC_BUTTON, DFCS_BUTTONPUSH | (face.pushed ? DFCS_PUSHED : 0));

            // Each of the glyph's pixels a square of the face's scale.
            if (const Glyph* glyph = face.glyph) {
                const int left = x + face.glyphPlace.left, top = y + face.glyphPlace.top;
                const int side = face.glyphScale;
                // A stock brush recoloured for each pixel, so nothing is created or deleted in the
                // loop.
                const auto brush = static_cast<HBRUSH>(GetStockObject(DC_BRUSH));
                for (int row = 0; row < glyph->height; ++row)
                    for (int col = 0; col < glyph->width; ++col)
                        if (int c = glyph->Pixels()[static_cast<size_t>(row * glyph->width + col)];
                            c >= 0) {
                            // Negative entries are skipped and leave the bevel showing. Others are
                            // 0xRRGGBB: 0xFF8000 becomes RGB(255, 128, 0).
                            SetDCBrushColor(
                                context, RGB((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF));
                            // At side 2, column 3 covers left + 6 up to left + 8. FillRect leaves
                            // out the far edges, so neighbouring squares meet without overlapping.
                            const RECT pixel { left + col * side, top + row * side,
                                left + (col + 1) * side, top + (row + 1) * side };
                            FillRect(context, &pixel, brush);
                        }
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
                // Drawn by XOR: a second call on the same place would erase it.
                DrawFocusRect(context, &frame);
            }
        }

    private:
        // The window's text is what a screen reader names the button by.
        void UpdateName()
        {
            const std::wstring name = Wide(m_owner.Caption());
            // Repaints often come with the caption unchanged, and the window's text is then left
            // alone. Both texts start empty, so an empty first caption sets nothing.
            if (name != m_name) {
                m_name = name;
                SetWindowTextW(m_handle, name.c_str());
            }
        }

        std::wstring m_name;
    };

} // namespace

std::unique_ptr<backend::ControlPeer> NewButtonPeer(FormWindow& window, backend::Button& button)
{
    return std::make_unique<Button>(window, button);
}

} // namespace win32
