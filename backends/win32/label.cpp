// A label drawn by the form's window: plain text on the window's colour.
#include "backends/win32/control.h"
#include "backends/win32/text.h"

namespace win32 {

namespace {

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

} // namespace

std::unique_ptr<backend::ControlPeer> NewLabelPeer(FormWindow& window, backend::Label& label)
{
    return std::make_unique<Label>(window, label);
}

} // namespace win32
