// A shape drawn by the form's window: filled with its brush, outlined in black.
#include "backends/win32/control.h"

namespace win32 {

namespace {

    // Draws an ellipse or rectangle into the given context, reading the owner's face afresh at
    // each paint.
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
            // The outline is relative to the area: area left 10, outline left 2 and width 20 give
            // 12 to 32, with column 31 the last drawn, as GDI excludes the right edge.
            const int left = area.left + face.outline.left, top = area.top + face.outline.top;
            const int right = left + face.outline.width, bottom = top + face.outline.height;
            if (face.circle)
                Ellipse(context, left, top, right, bottom);
            else
                Rectangle(context, left, top, right, bottom);
            // The brush must leave the context before it can be deleted; the stock pen needs no
            // deleting.
            SelectObject(context, oldPen);
            SelectObject(context, oldBrush);
            DeleteObject(fill);
        }
    };

} // namespace

std::unique_ptr<backend::ControlPeer> NewShapePeer(FormWindow& window, backend::Shape& shape)
{
    return std::make_unique<Shape>(window, shape);
}

} // namespace win32
