// A label drawn by the toolkit: plain text on the window's colour.
#include "backends/x11/control.h"
#include "backends/x11/fonts.h"
#include "backends/x11/window.h"

#include <FL/Fl_Widget.H>
#include <FL/fl_draw.H>

namespace {

class LabelView final : public WidgetPeer<Fl_Widget> {
public:
    explicit LabelView(const backend::Label& owner)
        : m_owner(owner)
    {
    }

    void draw() override
    {
        fl_color(ToolkitColor(m_owner.Background()));
        fl_rectf(x(), y(), w(), h());
        const TFont& font = m_owner.Font();
        UseFont(font);
        fl_color(ToolkitColor(font.Color));
        const std::string& text = m_owner.Caption();
        // Drawn as plain text: no '@' symbols, no '&' underlines.
        fl_draw(text.data(), static_cast<int>(text.size()), x(), y() + fl_height() - fl_descent());
    }

private:
    const backend::Label& m_owner;
};

} // namespace

std::unique_ptr<backend::ControlPeer> NewLabelView(Fl_Window& window, backend::Label& label)
{
    return AddedView<LabelView>(window, label);
}
