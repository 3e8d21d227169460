// A push button with a picture left of its caption.
#include "platform/bitbtn.h"

#include "backends/x11/button_release.h"
#include "backends/x11/fonts.h"
#include "backends/x11/glyphs.h"
#include "platform/accessibility.h"
#include "platform/application.h"
#include "platform/form.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Pixmap.H>
#include <FL/fl_draw.H>

#include <cctype>

namespace {

Fl_Pixmap* GlyphFor(TBitBtnKind kind)
{
    static Fl_Pixmap ok(kGlyphOk), retry(kGlyphRetry), close(kGlyphClose);
    switch (kind) {
    case bkOK:
        return &ok;
    case bkRetry:
        return &retry;
    case bkClose:
        return &close;
    case bkCustom:
        break;
    }
    return nullptr;
}

// The caption as shown: "&&" is a literal '&', a single '&' underlines the next letter.
std::string ShownCaption(const std::string& caption, int& underlined)
{
    std::string shown;
    underlined = -1;
    for (size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&' && i + 1 < caption.size()) {
            ++i;
            if (caption[i] != '&' && underlined < 0)
                underlined = static_cast<int>(shown.size());
        }
        shown += caption[i];
    }
    return shown;
}

class ButtonWidget : public Fl_Button {
public:
    explicit ButtonWidget(TBitBtn& owner)
        : Fl_Button(0, 0, 0, 0)
        , m_owner(owner)
    {
        callback(
            [](Fl_Widget*, void* button) {
                Application->Dispatch([button] { static_cast<TBitBtn*>(button)->Click(); });
            },
            &owner);
    }

    int handle(int event) override
    {
        switch (event) {
        case FL_SHORTCUT:
            return 0; // accelerators and Enter belong to the form
        case FL_KEYBOARD:
            if (Fl::event_key() != ' ')
                return 0;
            break;
        case FL_FOCUS:
            if (m_owner.Parent())
                m_owner.Parent()->NoteFocus(&m_owner);
            accessibility::FocusMoved();
            redraw();
            break;
        case FL_UNFOCUS:
            redraw();
            break;
        case FL_RELEASE:
            ReleaseOnlyOver(*this);
            break;
        }
        return Fl_Button::handle(event);
    }

    void draw() override
    {
        int X = x(), Y = y(), W = w(), H = h();
        if (m_owner.AnswersEnter()) {
            fl_rect(X, Y, W, H, FL_BLACK);
            X += 1, Y += 1, W -= 2, H -= 2;
        }
        draw_box(value() ? FL_DOWN_BOX : FL_UP_BOX, X, Y, W, H, ToolkitColor(clBtnFace));

        int underlined;
        std::string shown = ShownCaption(m_owner.Caption(), underlined);
        const TFont& font = m_owner.Font();
        int textWidth = TextWidth(font, shown), textHeight = TextHeight(font);
        Fl_Pixmap* glyph = GlyphFor(m_owner.Kind());
        int glyphWidth = glyph ? glyph->w() + 4 : 0;
        int shift = value() ? 1 : 0;
        int left = X + (W - glyphWidth - textWidth) / 2 + shift;
        int middle = Y + H / 2 + shift;
        if (glyph)
            glyph->draw(left, middle - glyph->h() / 2);

        int textLeft = left + glyphWidth, textTop = middle - textHeight / 2;
        UseFont(font);
        fl_color(ToolkitColor(font.Color));
        int baseline = textTop + fl_height() - fl_descent();
        fl_draw(shown.data(), static_cast<int>(shown.size()), textLeft, baseline);
        if (underlined >= 0) {
            int from = textLeft + static_cast<int>(fl_width(shown.data(), underlined));
            int to = from + static_cast<int>(fl_width(shown.data() + underlined, 1)) - 1;
            fl_line(from, baseline + 1, to, baseline + 1);
        }
        if (Fl::focus() == this) {
            fl_color(FL_BLACK);
            fl_line_style(FL_DOT);
            fl_rect(textLeft - 2, textTop - 1, textWidth + 4, textHeight + 2);
            fl_line_style(0);
        }
    }

private:
    TBitBtn& m_owner;
};

} // namespace

TBitBtn::TBitBtn()
    : TControl(new ButtonWidget(*this))
{
    m_tabStop = true;
}

void TBitBtn::SetCaption(const std::string& caption)
{
    if (caption == m_caption)
        return;
    m_caption = caption;
    Repaint();
    accessibility::NameChanged(*this);
}

std::string TBitBtn::PlainCaption() const
{
    int underlined;
    return ShownCaption(m_caption, underlined);
}

char TBitBtn::Accelerator() const
{
    int underlined;
    std::string shown = ShownCaption(m_caption, underlined);
    return underlined < 0
        ? 0
        : static_cast<char>(std::toupper(static_cast<unsigned char>(shown[underlined])));
}

bool TBitBtn::AnswersEnter() const
{
    TForm* form = Parent();
    TControl* active = form ? form->ActiveControl() : nullptr;
    if (dynamic_cast<TBitBtn*>(active))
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
