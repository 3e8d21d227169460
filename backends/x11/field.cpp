// A one-line text field on the toolkit's input widget: the caret placed by the form, pastes
// received by the layer itself, no drops.
#include "backends/x11/fonts.h"
#include "backends/x11/paste.h"
#include "backends/x11/widget_peer.h"
#include "backends/x11/window.h"
#include "components/edit.h"

#include <FL/Fl.H>
#include <FL/Fl_Input.H>

#include <memory>

namespace {

class EditView final : public WidgetPeer<Fl_Input, backend::EditPeer> {
public:
    explicit EditView(TEdit& owner)
        : m_owner(owner)
    {
        box(FL_DOWN_BOX);
        when(FL_WHEN_CHANGED);
        callback(
            [](Fl_Widget* field, void* edit) {
                // The toolkit repaints only part of a line after an edit, and that leaves a
                // stripe of a removed selection behind once the text is thousands of pixels
                // wide; a field is small, so each edit repaints all of it.
                field->redraw();
                static_cast<TEdit*>(edit)->UserEdited();
            },
            &owner);
    }

    // backend::EditPeer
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
            Insert(std::string(Fl::event_text(), static_cast<size_t>(Fl::event_length())));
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
        // Room for the field's whole limit even in four-byte characters.
        const std::size_t maxBytes = static_cast<std::size_t>(maximum_size()) * 4;
        // The text arrives in a later event; the field may be gone by then.
        auto alive = std::make_shared<Fl_Widget_Tracker>(this);
        RequestPaste(*this, source, maxBytes, [this, alive](const std::string& text) {
            if (alive->exists())
                Insert(text);
        });
    }

    // A pasted text goes in up to its first line break, as it stands, blanks included; what
    // does not fit in the field's limit is dropped.
    void Insert(const std::string& text)
    {
        if (readonly())
            return;
        const std::size_t lineEnd = text.find_first_of("\r\n");
        const std::string line = text.substr(0, lineEnd);
        if (line.empty())
            return;
        replace(position(), mark(), line.data(), static_cast<int>(line.size()));
        m_owner.CaretMoved(false);
    }

    TEdit& m_owner;
};

} // namespace

std::unique_ptr<backend::EditPeer> NewEditView(Fl_Window& window, TEdit& edit)
{
    auto view = std::make_unique<EditView>(edit);
    window.add(view.get());
    return view;
}
