// A push button with a picture left of its caption.
#include "components/bitbtn.h"

#include "components/runtime.h"

#include <cctype>

std::unique_ptr<backend::ControlPeer> TBitBtn::CreatePeer(backend::WindowPeer& window)
{
    return window.CreateButton(*this);
}

void TBitBtn::SetCaption(const std::string& caption)
{
    runtime::Observer().Written(*this);
    if (caption == m_caption)
        return;
    m_caption = caption;
    Repaint();
    runtime::Observer().NameChanged(*this);
}

// "&&" is a literal '&', a single '&' underlines the next letter.
std::string TBitBtn::PlainCaption(int* underlined) const
{
    std::string shown;
    int marked = -1;
    for (size_t i = 0; i < m_caption.size(); ++i) {
        if (m_caption[i] == '&' && i + 1 < m_caption.size()) {
            ++i;
            if (m_caption[i] != '&' && marked < 0)
                marked = static_cast<int>(shown.size());
        }
        shown += m_caption[i];
    }
    if (underlined)
        *underlined = marked;
    return shown;
}

char TBitBtn::Accelerator() const
{
    int underlined;
    std::string shown = PlainCaption(&underlined);
    return underlined < 0
        ? 0
        : static_cast<char>(std::toupper(static_cast<unsigned char>(shown[underlined])));
}

bool TBitBtn::AnswersEnter() const
{
    TContainer* form = Parent();
    TControl* active = form ? form->ActiveControl() : nullptr;
    if (active && active->IsButton())
        return active == this;
    return m_default;
}

void TBitBtn::Click()
{
    if (m_kind == bkClose && Parent())
        Parent()->Close();
    if (m_onClick)
        m_onClick(this);
}

void TBitBtn::SetKind(TBitBtnKind kind)
{
    m_kind = kind;
    m_default = kind == bkOK;
    if (kind == bkClose && m_caption.empty())
        m_caption = "&Close";
}

bool TBitBtn::SetProperty(const FormProperty& property)
{
    if (property.name == "Caption") {
        m_caption = StringValue(property);
    } else if (property.name == "Kind") {
        static const std::pair<const char*, TBitBtnKind> kinds[] = { { "bkCustom", bkCustom },
            { "bkOK", bkOK }, { "bkRetry", bkRetry }, { "bkClose", bkClose } };
        const std::string& name = IdentValue(property);
        for (const auto& [kindName, kind] : kinds)
            if (name == kindName) {
                SetKind(kind);
                return true;
            }
        ThrowFormError(property.line, "unknown button kind " + name);
    } else {
        return TControl::SetProperty(property);
    }
    return true;
}

bool TBitBtn::SetEvent(const std::string& event, TNotifyEvent handler)
{
    if (event != "OnClick")
        return false;
    m_onClick = std::move(handler);
    return true;
}
