// A one-line text field on the page: an <input> that the browser edits, whose pastes the layer
// decides and which takes no dropped text. Its places are UTF-16 units in the page and bytes of
// UTF-8 in the layer.
#include "backends/web/control.h"
#include "utf8/utf8.h"

#include <algorithm>

namespace web {

namespace {

    class FieldElement final : public Element<backend::FieldPeer> {
    public:
        FieldElement(FormWindow& window, backend::Field& owner)
            : Element(window, owner, kFieldElement)
            , m_field(owner)
        {
        }

        std::string Text() const override { return Taken(qk_field_value(Id())); }
        void SetText(std::string_view text) override { web::SetText(Id(), text); }
        int Caret() const override { return Place(true); }
        int Anchor() const override { return Place(false); }
        void Select(int anchor, int caret) override
        {
            const std::string text = Text();
            const int a = Units(text, anchor), c = Units(text, caret);
            qk_field_select(Id(), std::min(a, c), std::max(a, c), c < a);
        }
        void Replace(int from, int to, std::string_view text) override
        {
            const std::string before = Text();
            const int a = Units(before, from), b = Units(before, to);
            qk_field_replace(
                Id(), std::min(a, b), std::max(a, b), text.data(), static_cast<int>(text.size()));
            m_field.Edited();
        }
        void SetFont(const TFont& font) override { ApplyFont(font); }
        void SetLimit(int characters) override { qk_field_limit(Id(), characters); }

        int Handle(Event event, int a, int b) override
        {
            switch (event) {
            case kInput:
                m_field.Edited();
                return 0;
            case kPaste:
                m_field.Pasted(Taken(a));
                return 0;
            default:
                return Element::Handle(event, a, b);
            }
        }

    private:
        static int Units(const std::string& text, int bytes)
        {
            return static_cast<int>(
                Utf16Offset(text, static_cast<std::size_t>(std::max(0, bytes))));
        }
        // The caret, or the selection's other end, in bytes.
        int Place(bool caret) const
        {
            int s[3] = {};
            qk_field_selection(Id(), s);
            const bool atStart = s[2] != 0;
            const int units = caret == atStart ? s[0] : s[1];
            return static_cast<int>(
                Utf8Offset(Text(), static_cast<std::size_t>(std::max(0, units))));
        }

        backend::Field& m_field;
    };

} // namespace

std::unique_ptr<backend::FieldPeer> NewField(FormWindow& window, backend::Field& field)
{
    return std::make_unique<FieldElement>(window, field);
}

} // namespace web
