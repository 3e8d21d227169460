// A one-line text field on the toolkit's input widget: the caret placed by the form, pastes
// received by the program itself, no drops.
#include "backends/x11/control.h"
#include "backends/x11/fonts.h"
#include "backends/x11/paste.h"
#include "backends/x11/window.h"

#include <FL/Fl.H>
#include <FL/Fl_Input.H>

#include <memory>

namespace {

class FieldView final : public WidgetPeer<Fl_Input, backend::FieldPeer> {
public:
    explicit FieldView(backend::Field& owner)
        : m_owner(owner)
    {
        box(FL_DOWN_BOX);
        when(FL_WHEN_CHANGED);
        callback(
            [](Fl_Widget* field, void* owner) {
                // The toolkit repaints only part of a line after an edit, and that leaves a
                // stripe of a removed selection behind once the text is thousands of pixels
                // wide; a field is small, so each edit repaints all of it.
                field->redraw();
                static_cast<backend::Field*>(owner)->Edited();
            },
            &owner);
    }

    // backend::FieldPeer
    std::string Text() const override { return std::string(value(), static_cast<size_t>(size())); }
    void SetText(std::string_view text) override
    {
        value(text.data(), static_cast<int>(text.size()));
    }
    int Caret() const override { return position(); }
    int Anchor() const override { return mark(); }
    void Select(int anchor, int caret) override { position(caret, anchor); }
    void Replace(int from, int to, std::string_view text) override
    {
        replace(from, to, text.data(), static_cast<int>(text.size()));
    }
    void SetFont(const TFont& font) override
    {
        ToolkitFont face = ResolveFont(font);
        textfont(face.face);
        textsize(face.size);
        textcolor(ToolkitColor(font.Color));
        color(ToolkitColor(clWindow));
        selection_color(FL_SELECTION_COLOR);
    }
    void SetLimit(int characters) override { maximum_size(characters); }

    int handle(int event) override
    {
        switch (event) {
        case FL_FOCUS: {
            // The toolkit would place the caret by the key that moved the focus; the form decides
            // instead (select all from the keyboard, the click point from the mouse).
            int caret = position(), anchor = mark();
            int used = Fl_Input::handle(event);
            position(caret, anchor);
            m_owner.FocusArrived();
            return used;
        }
        case FL_SHORTCUT:
            return 0;
        case FL_KEYBOARD:
            if (!m_owner.Keeps(StrokeFromEvent())) {
                // The toolkit's field hides the pointer over it at every key it sees.
                if (active_r() && window() && this == Fl::belowmouse())
                    window()->cursor(FL_CURSOR_NONE);
                return 0;
            }
            if (IsPasteKey()) {
                Paste(PasteSource::Clipboard);
                return 1;
            }
            break;
        case FL_RELEASE:
            if (Fl::event_button() == FL_MIDDLE_MOUSE) {
                Paste(PasteSource::Primary);
                return 1;
            }
            break;
        case FL_PASTE:
            m_owner.Pasted(
                std::string_view(Fl::event_text(), static_cast<size_t>(Fl::event_length())));
            return 1;
        case FL_DND_ENTER:
        case FL_DND_DRAG:
        case FL_DND_RELEASE:
            return 0; // no drops: dropped text would arrive through the toolkit's reception
        }
        // Keys and the mouse move the caret and the selection; a screen reader follows them.
        int caret = position(), anchor = mark();
        int used = Fl_Input::handle(event);
        if (caret != position() || anchor != mark())
            m_owner.CaretMoved(caret != anchor || position() != mark());
        return used;
    }

private:
    void Paste(PasteSource source)
    {
        if (std::unique_ptr<backend::PasteRequest> request = NewPasteRequest(*this, source))
            m_owner.Paste(std::move(request));
    }

    backend::Field& m_owner;
};

} // namespace

std::unique_ptr<backend::FieldPeer> NewFieldView(Fl_Window& window, backend::Field& field)
{
    return AddedView<FieldView>(window, field);
}
