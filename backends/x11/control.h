// A control's native side on the toolkit: a widget of the form's window that is also the
// control's peer.
#pragma once

#include "components/backend.h"

#include <FL/Fl.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Window.H>

#include <memory>

template <class Widget, class Peer = backend::ControlPeer>
class WidgetPeer : public Widget, public Peer {
public:
    WidgetPeer()
        : Widget(0, 0, 0, 0)
    {
    }
    ~WidgetPeer() override
    {
        if (Fl_Group* group = this->parent())
            group->remove(this);
    }

    void SetBounds(const TRect& b) override
    {
        // The old area shows the window's background once the control has moved or shrunk;
        // a control that only grew covers it by repainting itself.
        const bool covered = b.left <= this->x() && b.top <= this->y()
            && b.left + b.width >= this->x() + this->w()
            && b.top + b.height >= this->y() + this->h();
        if (Fl_Window* window = this->window(); window && !covered)
            window->damage(FL_DAMAGE_ALL, this->x(), this->y(), this->w(), this->h());
        this->resize(b.left, b.top, b.width, b.height);
        this->redraw();
    }
    void SetVisible(bool visible) override
    {
        if (visible)
            this->show();
        else
            this->hide();
    }
    void Repaint() override { this->redraw(); }
    void TakeFocus() override { this->take_focus(); }
    bool HasFocus() const override { return Fl::focus() == this; }
};

// A control's widget made for its owner and added to the window.
template <class View, class Owner> std::unique_ptr<View> AddedView(Fl_Window& window, Owner& owner)
{
    auto view = std::make_unique<View>(owner);
    window.add(view.get());
    return view;
}
