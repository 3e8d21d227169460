// A one-line text field on the toolkit's input widget: the caret placed by the form, pastes
// received by the layer, no drops, and a line drawn whatever its length.
//
// The toolkit (FLTK 1.3) lays out at most about 1,020 bytes of a line: beyond them a field
// showed its first characters and no caret, and a click could not reach the rest. So the field
// draws its line itself, and places the caret from the mouse itself, measuring only the
// characters around what shows: the first shown (m_first) moves only as far as the caret needs,
// so a keystroke costs the same at 10 characters as at 32,767. Up to the field's width it looks
// as the toolkit draws it.
#include "backends/x11/control.h"
#include "backends/x11/fonts.h"
#include "backends/x11/paste.h"
#include "backends/x11/window.h"

#include <FL/Fl.H>
#include <FL/Fl_Input.H>
#include <FL/fl_draw.H>
#include <FL/fl_utf8.h>

#include <algorithm>
#include <memory>
#include <string>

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
        case FL_PUSH:
            if (Fl::focus() != this) {
                Fl::focus(this);
                handle(FL_FOCUS);
            }
            return Place(Fl::event_state(FL_SHIFT) != 0);
        case FL_DRAG:
            return Place(true);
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

    void draw() override
    {
        const Fl_Boxtype frame = box();
        if (damage() & FL_DAMAGE_ALL)
            draw_box(frame, color());
        const int x0 = x() + Fl::box_dx(frame), y0 = y() + Fl::box_dy(frame);
        const int width = w() - Fl::box_dw(frame), height = h() - Fl::box_dh(frame);
        fl_push_clip(x0, y0, width, height);
        fl_color(color());
        fl_rectf(x0, y0, width, height);
        const bool focused = Fl::focus() == this;
        if (focused || size() > 0)
            DrawLine(x0, y0, width, height, focused);
        fl_pop_clip();
    }

private:
    // The character at byte `at` as it shows (a control character as ^ and its letter, as the
    // toolkit shows it), appended to `shown`; the byte after it.
    int Show(int at, std::string& shown) const
    {
        const char* text = value();
        const unsigned char c = static_cast<unsigned char>(text[at]);
        if (c < 0x20 || c == 0x7f) {
            shown += '^';
            shown += static_cast<char>(c ^ 0x40);
            return at + 1;
        }
        int length = fl_utf8len(static_cast<char>(c));
        if (length < 1 || at + length > size())
            length = 1;
        shown.append(text + at, static_cast<size_t>(length));
        return at + length;
    }
    double Width(int at, int* next) const
    {
        std::string shown;
        *next = Show(at, shown);
        return fl_width(shown.data(), static_cast<int>(shown.size()));
    }
    int Before(int at) const
    {
        int before = at - 1;
        while (before > 0 && (static_cast<unsigned char>(value()[before]) & 0xC0) == 0x80)
            --before;
        return before;
    }
    // Pixels from byte `from` to byte `to`, counted no further than past `limit`.
    double Span(int from, int to, double limit) const
    {
        double span = 0;
        for (int at = from; at < to && span <= limit;)
            span += Width(at, &at);
        return span;
    }
    // The first byte to show for the caret at byte `caret` to stand `pixels` from the left edge:
    // at most that far with `within`, else at least that far (or the text's start).
    int FirstFor(int caret, double pixels, bool within) const
    {
        int first = caret;
        double span = 0;
        while (first > 0 && span < pixels) {
            const int before = Before(first);
            int next;
            const double width = Width(before, &next);
            if (within && span + width > pixels)
                break;
            span += width;
            first = before;
        }
        return first;
    }

    // Keeps the caret in view with room around it, as the toolkit scrolls: half a line's height
    // from either edge, and no room after the end of the text beyond the caret's own.
    void Scroll(int width, int threshold)
    {
        const int caret = position();
        if (m_first > size())
            m_first = 0;
        while (m_first > 0 && (static_cast<unsigned char>(value()[m_first]) & 0xC0) == 0x80)
            --m_first;
        if (caret < m_first) {
            m_first = FirstFor(caret, threshold, false);
            return;
        }
        const double at = Span(m_first, caret, width);
        if (at > width - threshold) {
            const double after = Span(caret, size(), threshold);
            m_first = FirstFor(caret, width - std::min<double>(threshold, after + 2), true);
        } else if (at < threshold && m_first > 0) {
            m_first = FirstFor(caret, threshold, false);
        }
    }

    void DrawLine(int x0, int y0, int width, int height, bool focused)
    {
        fl_font(textfont(), textsize());
        const int lineHeight = fl_height();
        Scroll(width, lineHeight / 2);
        int selectionFrom = position(), selectionTo = mark();
        if (selectionFrom > selectionTo)
            std::swap(selectionFrom, selectionTo);
        if (!focused && Fl::pushed() != this)
            selectionFrom = selectionTo = 0;
        // What shows, in runs of one colour: before the selection, in it, after it.
        std::string runs[3];
        double starts[3] = {}, caretAt = -1;
        const double left = x0 + 1, right = x0 + width;
        double pen = left;
        int at = m_first;
        for (int run = 0; run < 3; ++run) {
            starts[run] = pen;
            const int runEnd = run == 0 ? selectionFrom : run == 1 ? selectionTo : size();
            while (at < size() && at < std::max(runEnd, m_first) && pen < right) {
                if (at == position())
                    caretAt = pen;
                const size_t before = runs[run].size();
                at = Show(at, runs[run]);
                pen += fl_width(
                    runs[run].data() + before, static_cast<int>(runs[run].size() - before));
            }
        }
        if (at == position())
            caretAt = pen;
        const int top = y0 + (height - lineHeight) / 2;
        const float baseline = static_cast<float>(top + lineHeight - fl_descent());
        const Fl_Color ink = active_r() ? textcolor() : fl_inactive(textcolor());
        if (!runs[1].empty()) {
            fl_color(selection_color());
            const int from = static_cast<int>(starts[1] + 0.5);
            fl_rectf(from, top, static_cast<int>(starts[2] + 0.5) - from, lineHeight);
        }
        for (int run = 0; run < 3; ++run) {
            if (runs[run].empty())
                continue;
            fl_color(run == 1 ? fl_contrast(textcolor(), selection_color()) : ink);
            fl_draw(runs[run].data(), static_cast<int>(runs[run].size()),
                static_cast<float>(starts[run]), baseline);
        }
        if (focused && selectionFrom == selectionTo && caretAt >= 0) {
            fl_color(cursor_color());
            if (readonly())
                fl_line(static_cast<int>(caretAt - 2.5), top + lineHeight - 1,
                    static_cast<int>(caretAt + 0.5), top + lineHeight - 4,
                    static_cast<int>(caretAt + 3.5), top + lineHeight - 1);
            else
                fl_rectf(static_cast<int>(caretAt + 0.5), top, 2, lineHeight);
        }
    }

    // The caret (and with `drag` the selection's other end kept) where the mouse is: the
    // character boundary nearest to it; two clicks take the word, three the whole line.
    int Place(bool drag)
    {
        const int caret = position(), anchor = mark();
        if (size() > 0) {
            fl_font(textfont(), textsize());
            const double x0 = x() + Fl::box_dx(box()) + 1;
            double pen = x0;
            int at = m_first;
            while (at < size()) {
                int next;
                const double advance = Width(at, &next);
                if (Fl::event_x() < pen + advance / 2)
                    break;
                pen += advance;
                at = next;
            }
            if (Fl::event_x() < x0)
                at = m_first;
            int to = at, from = drag ? mark() : at;
            const int clicks = Fl::event_clicks();
            if (clicks) {
                const bool forward = to >= from;
                if (to == from && to < size())
                    ++to;
                else if (to == from)
                    --from;
                if (clicks > 1) {
                    to = forward ? size() : 0;
                    from = forward ? 0 : size();
                } else {
                    to = forward ? word_end(to) : word_start(to);
                    from = forward ? word_start(from) : word_end(from);
                }
                // A click that takes no more than is selected is a single click again.
                const int low = std::min(position(), mark()), high = std::max(position(), mark());
                if (!drag && std::min(from, to) >= low && std::max(from, to) <= high) {
                    Fl::event_clicks(0);
                    from = to = at;
                }
            }
            position(to, from);
        }
        if (caret != position() || anchor != mark())
            m_owner.CaretMoved(caret != anchor || position() != mark());
        return 1;
    }

    void Paste(PasteSource source)
    {
        if (std::unique_ptr<backend::PasteRequest> request = NewPasteRequest(*this, source))
            m_owner.Paste(std::move(request));
    }

    backend::Field& m_owner;
    int m_first = 0; // the first byte shown
};

} // namespace

std::unique_ptr<backend::FieldPeer> NewFieldView(Fl_Window& window, backend::Field& field)
{
    return AddedView<FieldView>(window, field);
}
