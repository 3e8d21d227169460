// A shape drawn by the toolkit: filled with its brush, outlined in black.
#include "backends/x11/fonts.h"
#include "backends/x11/widget_peer.h"
#include "backends/x11/window.h"
#include "components/shape.h"

#include <FL/Fl_Widget.H>
#include <FL/fl_draw.H>

#include <algorithm>

namespace {

class ShapeView final : public WidgetPeer<Fl_Widget> {
public:
    explicit ShapeView(const TShape& owner)
        : m_owner(owner)
    {
    }

    void draw() override
    {
        fl_color(ToolkitColor(m_owner.ParentColor()));
        fl_rectf(x(), y(), w(), h());
        Fl_Color fill = ToolkitColor(m_owner.Brush->Color());
        if (m_owner.Shape() == stCircle) {
            // The circle fills the largest square that fits, centred.
            int d = std::min(w(), h());
            int cx = x() + (w() - d) / 2, cy = y() + (h() - d) / 2;
            fl_color(fill);
            fl_pie(cx, cy, d, d, 0, 360);
            fl_color(FL_BLACK);
            fl_arc(cx, cy, d, d, 0, 360);
        } else {
            fl_rectf(x(), y(), w(), h(), fill);
            fl_rect(x(), y(), w(), h(), FL_BLACK);
        }
    }

private:
    const TShape& m_owner;
};

} // namespace

std::unique_ptr<backend::ControlPeer> NewShapeView(Fl_Window& window, TShape& shape)
{
    auto view = std::make_unique<ShapeView>(shape);
    window.add(view.get());
    return view;
}
