// A line of text that sizes itself to its caption.
#include "platform/label.h"

#include "backends/x11/fonts.h"
#include "platform/accessibility.h"

#include <FL/Fl_Widget.H>
#include <FL/fl_draw.H>

#include <utility>

namespace {

class LabelWidget : public Fl_Widget {
public:
    explicit LabelWidget(const TLabel& owner)
        : Fl_Widget(0, 0, 0, 0)
        , m_owner(owner)
    {
    }

    void draw() override
    {
        fl_color(ToolkitColor(m_owner.ParentColor()));
        fl_rectf(x(), y(), w(), h());
        const TFont& font = m_owner.Font();
        UseFont(font);
        fl_color(ToolkitColor(font.Color));
        const std::string& text = m_owner.Caption();
        // Drawn as plain text: no '@' symbols, no '&' underlines.
        fl_draw(text.data(), static_cast<int>(text.size()), x(), y() + fl_height() - fl_descent());
    }

private:
    const TLabel& m_owner;
};

} // namespace

TLabel::TLabel()
    : TControl(new LabelWidget(*this))
{
}

void TLabel::Loaded()
{
    m_messageLine = m_caption.empty();
    FitToText();
}

void TLabel::SetCaption(const std::string& caption)
{
    // Said again even when equal: a player who cannot see the window hears each message.
    accessibility::Written(*this);
    if (caption == m_caption)
        return;
    std::string before = std::exchange(m_caption, caption);
    Repaint();
    FitToText();
    accessibility::TextChanged(*this, before);
}

void TLabel::FitToText()
{
    // An empty caption measures as one space, so the label keeps a height.
    std::string_view measured = m_caption.empty() ? std::string_view(" ") : m_caption;
    int width = TextWidth(Font(), measured), height = TextHeight(Font());
    int left = m_alignment == taRightJustify ? Left() + Width() - width : Left();
    SetBounds(left, Top(), width, height);
}

void TLabel::ScaleBy(double ratio)
{
    TControl::ScaleBy(ratio);
    FitToText();
}

bool TLabel::SetProperty(const FormProperty& property)
{
    if (property.name == "Caption") {
        m_caption = StringValue(property);
    } else if (property.name == "Alignment") {
        const std::string& a = IdentValue(property);
        if (a == "taLeftJustify")
            m_alignment = taLeftJustify;
        else if (a == "taCenter")
            m_alignment = taCenter;
        else if (a == "taRightJustify")
            m_alignment = taRightJustify;
        else
            ThrowFormError(property.line, "unknown alignment " + a);
    } else {
        return TControl::SetProperty(property);
    }
    return true;
}
