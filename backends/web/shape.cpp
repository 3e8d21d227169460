// A filled shape on the page, an image named by its colour ("Red circle").
#include "backends/web/control.h"

namespace web {

namespace {

    class ShapeElement final : public Element<> {
    public:
        ShapeElement(FormWindow& window, backend::Shape& owner)
            : Element(window, owner, kShapeElement)
            , m_shape(owner)
        {
        }

        void Paint() override
        {
            const backend::ShapeFace face = m_shape.Face();
            const TRect& r = face.outline;
            qk_shape(Id(), Rgb(face.fill), face.circle, r.left, r.top, r.width, r.height);
            SetAttribute(Id(), "aria-label", m_shape.Accessible().Name());
        }

    private:
        backend::Shape& m_shape;
    };

} // namespace

std::unique_ptr<backend::ControlPeer> NewShape(FormWindow& window, backend::Shape& shape)
{
    return std::make_unique<ShapeElement>(window, shape);
}

} // namespace web
