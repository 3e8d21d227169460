// A shape drawn by the toolkit: filled with its brush, outlined in black.
#include "backends/x11/control.h"
#include "backends/x11/fonts.h"
#include "backends/x11/window.h"

#include <FL/Fl_Widget.H>
#include <FL/fl_draw.H>

namespace {

// Paints a backend::Shape as a toolkit widget. NewShapeView() adds the view to the window, and
// each draw() asks the owner for its background and face again, so the view keeps no copy that
// could go stale.
class ShapeView final : public WidgetPeer<Fl_Widget> {
public:
    explicit ShapeView(const backend::Shape& owner)
        : m_owner(owner)
    {
    }

    void draw() override
    {
        // The whole area is painted first because the face need not cover it: a circle leaves the
        // corners bare.
        fl_color(ToolkitColor(m_owner.Background()));
        fl_rectf(x(), y(), w(), h());
        const backend::ShapeFace face = m_owner.Face();
        const int left = x() + face.outline.left, top = y() + face.outline.top;
        const int width = face.outline.width, height = face.outline.height;
        Fl_Color fill = ToolkitColor(face.fill);
        if (face.circle) {
            fl_color(fill);
            fl_pie(left, top, width, height, 0, 360);
            fl_color(FL_BLACK);
            fl_arc(left, top, width, height, 0, 360);
        } else {
            fl_rectf(left, top, width, height, fill);
            fl_rect(left, top, width, height, FL_BLACK);
        }
    }

private:
    // Held by reference, so the shape must outlive its view.
    const backend::Shape& m_owner;
};

} // namespace

std::unique_ptr<backend::ControlPeer> NewShapeView(Fl_Window& window, backend::Shape& shape)
{
    return AddedView<ShapeView>(window, shape);
}
