// A line of text that sizes itself to its caption.
#include "components/label.h"

#include "components/runtime.h"

#include <utility>

std::unique_ptr<backend::ControlPeer> TLabel::CreatePeer(backend::WindowPeer& window)
{
    return window.CreateLabel(*this);
}

void TLabel::Loaded()
{
    m_messageLine = m_caption.empty();
    FitToText();
}

void TLabel::SetCaption(const std::string& caption)
{
    // Said again even when equal: a player who cannot see the window hears each message.
    runtime::Observer().Written(*this);
    if (caption == m_caption)
        return;
    std::string before = std::exchange(m_caption, caption);
    Repaint();
    FitToText();
    runtime::Observer().TextChanged(*this, before, {});
}

bool TLabel::Heading() const
{
    const TContainer* window = Parent();
    return window && !m_messageLine && Font().Bold && Font().Height > window->Font().Height;
}

void TLabel::FitToText()
{
    // An empty caption measures as one space, so the label keeps a height.
    std::string_view measured = m_caption.empty() ? std::string_view(" ") : m_caption;
    backend::Platform& platform = runtime::Platform();
    int width = platform.TextWidth(Font(), measured), height = platform.TextHeight(Font());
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
