// The form's window on the page: the shell's classic frame with its title bar and client area,
// into which the controls' elements go.
#pragma once

#include "backends/web/dom.h"
#include "components/backend.h"

#include <vector>

namespace web {

// The page's kinds of element (page.js makes each).
enum ElementKind { kLabelElement, kFieldElement, kShapeElement, kButtonElement };

class FormWindow final : public backend::WindowPeer, public Target {
public:
    explicit FormWindow(backend::Window& owner);
    ~FormWindow() override;

    backend::Window& Owner() const { return m_owner; }
    // Shown at least once: its controls are drawn.
    bool Shown() const { return m_shown; }
    // The controls' elements, as they are made and go.
    void Added(backend::ControlPeer& peer, backend::Control& owner, ElementKind kind, int id);
    void Removed(backend::ControlPeer& peer);

    // backend::WindowPeer
    void SetCaption(const std::string& caption) override;
    void SetTaskbarName(const std::string& name) override;
    void SetPosition(int left, int top) override;
    void SetClientSize(int width, int height) override;
    void SetColor(TColor color) override;
    void SetSizeable(bool sizeable, int minimumWidth, int minimumHeight) override;
    void Show() override;
    void Hide() override;
    bool Showing() const override;
    bool HasKeyboard() const override;
    TRect ScreenBounds() const override;
    std::unique_ptr<backend::ControlPeer> CreateLabel(backend::Label& label) override;
    std::unique_ptr<backend::FieldPeer> CreateField(backend::Field& field) override;
    std::unique_ptr<backend::ControlPeer> CreateShape(backend::Shape& shape) override;
    std::unique_ptr<backend::ControlPeer> CreateButton(backend::Button& button) override;

    // Target
    int Handle(Event event, int a, int b) override;

private:
    // Each field named by the label the layer says names it.
    void NameFields();

    struct Placed {
        backend::ControlPeer* peer;
        backend::Control* owner;
        ElementKind kind;
        int id;
    };
    backend::Window& m_owner;
    std::vector<Placed> m_controls; // in the order they were made
    int m_width = 0, m_height = 0;
    bool m_shown = false;
    TColor m_color = clBtnFace;
};

// The page's report of a key (page.js) in the layer's terms.
KeyStroke StrokeFrom(int key, int modifiers);

// The controls' elements, made for their window (label.cpp, field.cpp, shape.cpp, button.cpp).
std::unique_ptr<backend::ControlPeer> NewLabel(FormWindow& window, backend::Label& label);
std::unique_ptr<backend::FieldPeer> NewField(FormWindow& window, backend::Field& field);
std::unique_ptr<backend::ControlPeer> NewShape(FormWindow& window, backend::Shape& shape);
std::unique_ptr<backend::ControlPeer> NewButton(FormWindow& window, backend::Button& button);

} // namespace web
