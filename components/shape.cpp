// A filled geometric shape with a black outline.
#include "components/shape.h"

#include "components/runtime.h"

#include <algorithm>

// Holds a shape's kind and fill, and reports changes of the fill. The brush calls back into its
// shape whenever a colour is set: a different one repaints the shape and reports a new name, and
// even an equal one is reported as written. Face works out the fill and outline afresh from the
// current size and kind.
void TBrush::SetColor(TColor color)
{
    bool changed = color != m_color;
    m_color = color;
    m_set(changed);
}

TShape::TShape()
    : Brush(new TBrush([this](bool changed) {
        if (changed) {
            Repaint();
            runtime::Observer().NameChanged(*this); // the name says the colour
        }
        runtime::Observer().Written(*this);
    }))
{
}

TShape::~TShape() { delete Brush; }

std::unique_ptr<backend::ControlPeer> TShape::CreatePeer(backend::WindowPeer& window)
{
    return window.CreateShape(*this);
}

backend::ShapeFace TShape::Face() const
{
    backend::ShapeFace face;
    face.fill = Brush->Color();
    face.circle = m_shape == stCircle;
    face.outline = { 0, 0, Width(), Height() };
    if (face.circle) {
        const int d = std::min(Width(), Height());
        // Half of what is left over goes on either side: at 50 by 30, d is 30 and the circle
        // starts at (10, 0).
        face.outline = { (Width() - d) / 2, (Height() - d) / 2, d, d };
    }
    return face;
}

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
