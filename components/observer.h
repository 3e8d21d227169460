// What the controls and windows report of themselves as they change, for whoever listens (a
// screen reader's side of the layer). Every report does nothing until something listens.
#pragma once

#include <string>

class TContainer;
class TControl;
struct ErrorBox;
namespace backend {
class BoxPeer;
}

// Bytes [from, to) of a field's text.
struct TextSpan {
    int from = 0, to = 0;
};

class ControlObserver {
public:
    // A control became visible or hidden, or goes for good.
    virtual void Shown(TControl&) { }
    virtual void Hidden(TControl&) { }
    virtual void Destroyed(TControl&) { }
    // A window opened, closed, or goes for good.
    virtual void Shown(TContainer&) { }
    virtual void Closed(TContainer&) { }
    virtual void Destroyed(TContainer&) { }
    // A caption, or what a control's name is made of (a shape's colour), changed.
    virtual void NameChanged(TControl&) { }
    // A field's text or a label's caption changed; `before` is what it was, and `replaced` the
    // bytes of it the edit replaced, when that is known (a selection typed over, a client's
    // replacement; otherwise from == to).
    virtual void TextChanged(TControl&, const std::string& /*before*/, TextSpan /*replaced*/) { }
    // A field's caret moved; `selection`: the selected text changed as well.
    virtual void CaretMoved(TControl&, bool /*selection*/) { }
    virtual void BoundsChanged(TControl&) { }
    // The keyboard focus moved, or a window gained or lost it.
    virtual void FocusMoved() { }
    // The program set what a control shows (a caption, a field's text, a shape's colour),
    // changed or not: a player who cannot see the window hears it again.
    virtual void Written(TControl&) { }
    // The error box opened (the peer lives until BoxClosed) or closed.
    virtual void BoxShown(const ErrorBox&, backend::BoxPeer&) { }
    virtual void BoxClosed() { }

protected:
    ~ControlObserver() = default;
};
