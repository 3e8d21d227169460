// A filled geometric shape with a black outline.
#include "platform/shape.h"

#include "backends/x11/fonts.h"
#include "platform/accessibility.h"

#include <FL/Fl_Widget.H>
#include <FL/fl_draw.H>

#include <algorithm>

void TBrush::SetColor(TColor color)
{
    if (color == m_color)
        return;
    m_color = color;
    m_changed();
}

namespace {

class ShapeWidget : public Fl_Widget {
public:
    explicit ShapeWidget(const TShape& owner)
        : Fl_Widget(0, 0, 0, 0)
        , m_owner(owner)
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

TShape::TShape()
    : TControl(new ShapeWidget(*this))
    , Brush(new TBrush([this] {
        Repaint();
        accessibility::NameChanged(*this); // the name says the colour
    }))
{
}

TShape::~TShape() { delete Brush; }

bool TShape::SetProperty(const FormProperty& property)
{
    if (property.name == "Shape") {
        const std::string& shape = IdentValue(property);
        if (shape == "stCircle")
            m_shape = stCircle;
        else if (shape == "stRectangle")
            m_shape = stRectangle;
        else
            ThrowFormError(property.line, "unknown shape " + shape);
    } else if (property.name == "Brush.Color") {
        Brush->SetColor(ColorValue(property));
    } else {
        return TControl::SetProperty(property);
    }
    return true;
}
