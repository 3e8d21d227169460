// A line of text on the page: the window's heading, a field's name, or the line that carries the
// program's messages, which a screen reader hears as part of each event's news.
#include "backends/web/control.h"

namespace web {

namespace {

    class LabelElement final : public Element<> {
    public:
        LabelElement(FormWindow& window, backend::Label& owner)
            : Element(window, owner, kLabelElement)
            , m_label(owner)
        {
        }

        void Paint() override
        {
            SetText(Id(), m_label.Caption());
            ApplyFont(m_label.Font());
            const Kind kind = m_label.Heading() ? Kind::Heading
                : m_label.Accessible().GetRole() == accessibility::Role::MessageLine
                ? Kind::MessageLine
                : Kind::Plain;
            if (kind == m_kind)
                return;
            m_kind = kind;
            for (const char* name : { "role", "aria-level", "aria-live", "elementtiming" })
                RemoveAttribute(Id(), name);
            if (kind == Kind::Heading) {
                SetAttribute(Id(), "role", "heading");
                SetAttribute(Id(), "aria-level", "1");
                // The benchmark's first paint is this element's (Element Timing).
                SetAttribute(Id(), "elementtiming", "window");
            } else if (kind == Kind::MessageLine) {
                // A status line whose words a screen reader hears in each event's news (the
                // layer's, said once by the announcer), not again on their own.
                SetAttribute(Id(), "role", "status");
                SetAttribute(Id(), "aria-live", "off");
            }
        }

    private:
        enum class Kind { Unknown, Plain, Heading, MessageLine };
        backend::Label& m_label;
        Kind m_kind = Kind::Unknown;
    };

} // namespace

std::unique_ptr<backend::ControlPeer> NewLabel(FormWindow& window, backend::Label& label)
{
    return std::make_unique<LabelElement>(window, label);
}

} // namespace web
