// A one-line text field.
#include "platform/edit.h"

#include "backends/x11/fonts.h"
#include "backends/x11/paste.h"
#include "platform/accessibility.h"
#include "platform/application.h"
#include "platform/form.h"

#include <FL/Fl.H>
#include <FL/Fl_Input.H>

#include <memory>
#include <utility>

namespace {

class EditWidget : public Fl_Input {
public:
    explicit EditWidget(TEdit& owner)
        : Fl_Input(0, 0, 0, 0)
        , m_owner(owner)
    {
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

    int handle(int event) override
    {
        switch (event) {
        case FL_FOCUS: {
            // The toolkit would place the caret by the key that moved the focus; the form decides
            // instead (select all from the keyboard, the click point from the mouse).
            int position = this->position(), mark = this->mark();
            int used = Fl_Input::handle(event);
            this->position(position, mark);
            if (m_owner.Parent())
                m_owner.Parent()->NoteFocus(&m_owner);
            accessibility::FocusMoved();
            return used;
        }
        case FL_SHORTCUT:
            return 0;
        case FL_KEYBOARD:
            if (PasteKey()) {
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
        int position = this->position(), mark = this->mark();
        int used = Fl_Input::handle(event);
        if (position != this->position() || mark != this->mark())
            accessibility::CaretMoved(
                m_owner, position != mark || this->position() != this->mark());
        return used;
    }

private:
    static bool PasteKey()
    {
        const int modifiers = Fl::event_state() & (FL_SHIFT | FL_CTRL | FL_ALT | FL_META);
        return (Fl::event_key() == 'v' && modifiers == FL_CTRL)
            || (Fl::event_key() == FL_Insert && modifiers == FL_SHIFT);
    }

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
        accessibility::CaretMoved(m_owner, false);
    }

    TEdit& m_owner;
};

Fl_Input* InputOf(const TEdit& edit) { return static_cast<Fl_Input*>(edit.Widget()); }

} // namespace

TEdit::TEdit()
    : TControl(new EditWidget(*this))
{
    m_tabStop = true;
    Widget()->box(FL_DOWN_BOX);
}

std::string TEdit::Text() const
{
    auto* input = InputOf(*this);
    return std::string(input->value(), static_cast<size_t>(input->size()));
}

void TEdit::SetText(const std::string& text)
{
    // Compared here: the toolkit reports equal text as new while the field is scrolled sideways.
    std::string before = Text();
    if (text == before)
        return;
    auto* input = InputOf(*this);
    bool selected = input->position() != input->mark();
    input->value(text.data(), static_cast<int>(text.size()));
    m_lastText = text;
    accessibility::TextChanged(*this, before);
    accessibility::CaretMoved(*this, selected); // the caret goes to the end
    Change();
}

void TEdit::SelectAll()
{
    auto* input = InputOf(*this);
    if (input->position() != input->size() || input->mark() != 0) {
        input->position(input->size(), 0);
        accessibility::CaretMoved(*this, true);
    }
}

void TEdit::UserEdited()
{
    // The toolkit reports every edit, including one that leaves the text as it was.
    std::string text = Text();
    if (text == m_lastText)
        return;
    std::string before = std::exchange(m_lastText, std::move(text));
    accessibility::TextChanged(*this, before);
    Application->Dispatch([this] { Change(); });
}

void TEdit::Change()
{
    if (m_onChange)
        m_onChange(this);
}

void TEdit::Loaded()
{
    auto* input = InputOf(*this);
    ToolkitFont font = ResolveFont(Font());
    input->textfont(font.face);
    input->textsize(font.size);
    input->textcolor(ToolkitColor(Font().Color));
    input->color(ToolkitColor(clWindow));
    input->selection_color(FL_SELECTION_COLOR);
    FitHeightToFont();
}

void TEdit::ScaleBy(double ratio)
{
    TControl::ScaleBy(ratio);
    Loaded();
}

// A field is as tall as its text plus the border and margins: 21 pixels at the designed font.
void TEdit::FitHeightToFont() { SetBounds(Left(), Top(), Width(), TextHeight(Font()) + 8); }

bool TEdit::SetProperty(const FormProperty& property)
{
    if (property.name == "Text") {
        m_lastText = StringValue(property);
        InputOf(*this)->value(m_lastText.data(), static_cast<int>(m_lastText.size()));
        return true;
    }
    return TControl::SetProperty(property);
}

bool TEdit::SetEvent(const std::string& event, TNotifyEvent handler)
{
    if (event != "OnChange")
        return false;
    m_onChange = std::move(handler);
    return true;
}
