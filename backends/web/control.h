// A control's native side on the page: a DOM element in its window's client area, placed at the
// control's bounds in CSS pixels, that reports its focus and its keys to the control's owner.
#pragma once

#include "backends/web/dom.h"
#include "backends/web/window.h"
#include "components/backend.h"

namespace web {

template <class Peer = backend::ControlPeer> class Element : public Peer, public Target {
public:
    Element(FormWindow& window, backend::Control& owner, ElementKind kind)
        : m_window(window)
        , m_owner(owner)
    {
        const std::string& name = owner.Name();
        qk_control(Id(), kind, name.data(), static_cast<int>(name.size()));
        window.Added(*this, owner, kind, Id());
    }
    ~Element() override
    {
        m_window.Removed(*this);
        qk_remove(Id());
    }

    void SetBounds(const TRect& b) override
    {
        qk_bounds(Id(), b.left, b.top, b.width, b.height);
        Repaint();
    }
    void SetVisible(bool visible) override { qk_visible(Id(), visible); }
    void TakeFocus() override { qk_focus(Id()); }
    bool HasFocus() const override { return qk_has_focus(Id()); }
    // Drawn once the window shows, and from then on as the control changes: what a window
    // defined property by property looks like in between nobody sees.
    void Repaint() final
    {
        if (m_window.Shown())
            Paint();
    }

    int Handle(Event event, int a, int b) override
    {
        switch (event) {
        case kFocusIn:
            m_owner.FocusArrived();
            break;
        case kKey: {
            // What the control keeps goes to its element; the rest is the dialog keyboard's.
            const KeyStroke stroke = StrokeFrom(a, b);
            return !m_owner.Keeps(stroke) && m_window.Owner().DialogKey(stroke);
        }
        default:
            break;
        }
        return 0;
    }

    backend::Control& Owner() const { return m_owner; }

protected:
    virtual void Paint() { }
    void ApplyFont(const TFont& font)
    {
        qk_font(Id(), font.Name.data(), static_cast<int>(font.Name.size()), font.Height, font.Bold,
            Rgb(font.Color));
    }

    FormWindow& m_window;
    backend::Control& m_owner;
};

} // namespace web
