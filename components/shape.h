// A filled geometric shape with a black outline.
#pragma once

#include "components/control.h"

#include <functional>

enum TShapeType { stRectangle, stCircle };

// The fill of a shape; a new colour repaints its shape.
class TBrush : public TObject {
public:
    // `set` runs whenever a colour is set, telling whether it differs from the one before.
    explicit TBrush(std::function<void(bool changed)> set)
        : m_set(std::move(set))
    {
    }
    TColor Color() const { return m_color; }
    void SetColor(TColor color);

private:
    TColor m_color = clWhite;
    std::function<void(bool changed)> m_set;
};

class TShape : public TControl, public backend::Shape {
public:
    TShape();
    ~TShape() override;

    TBrush* const Brush;
    TShapeType Shape() const { return m_shape; }
    // backend::Shape: a circle fills the largest square that fits, centred.
    backend::ShapeFace Face() const override;

    bool SetProperty(const FormProperty& property) override;
    void Accept(TControlVisitor& visitor) override { visitor.Visit(*this); }

protected:
    std::unique_ptr<backend::ControlPeer> CreatePeer(backend::WindowPeer& window) override;

private:
    TShapeType m_shape = stRectangle;
};
