// A push button with a picture left of its caption.
#include "components/bitbtn.h"

#include "components/design.h"
#include "components/glyphs.h"
#include "components/runtime.h"

#include <algorithm>
#include <cctype>

namespace {

// The picture a kind of button shows left of its caption, if any.
const Glyph* GlyphFor(TBitBtnKind kind)
{
    switch (kind) {
    case bkOK:
        return &glyphs::Ok();
    case bkRetry:
        return &glyphs::Retry();
    case bkClose:
        return &glyphs::Close();
    case bkCustom:
        break;
    }
    return nullptr;
}

} // namespace

// Attach in the base class calls this once the parent and name are set. The peer gets the button
// itself and works through its backend::Button side, Face and Pressed.
std::unique_ptr<backend::ControlPeer> TBitBtn::CreatePeer(backend::WindowPeer& window)
{
    return window.CreateButton(*this);
}

void TBitBtn::SetCaption(const std::string& caption)
{
    // The observer hears of each write, even one that leaves the text as it was; the repaint and
    // NameChanged follow only a real change.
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
        // The '&' is skipped and the character after it is added as it stands, so "Save && E&xit"
        // becomes "Save & Exit" with position 8, counted in the shown text. A '&' at the very end
        // has nothing to mark and is shown. Only the first marked letter counts.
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
    // The cast to unsigned char is needed because toupper is undefined for negative char values.
    return underlined < 0
        ? 0
        : static_cast<char>(std::toupper(static_cast<unsigned char>(shown[underlined])));
}

bool TBitBtn::AnswersEnter() const
{
    TContainer* form = Parent();
    TControl* active = form ? form->ActiveControl() : nullptr;
    // A focused button takes Enter over from the default one: with the focus on a bkRetry button,
    // the bkOK button answers false here. Without a form or an active control, m_default decides.
    if (active && active->IsButton())
        return active == this;
    return m_default;
}

void TBitBtn::Click()
{
    // The form closes first, so an OnClick handler on a close button runs when Close has already
    // been called.
    if (m_kind == bkClose && Parent())
        Parent()->Close();
    if (m_onClick)
        m_onClick(this);
}

void TBitBtn::Pressed()
{
    // A press while a box is up is dropped, not kept for later. The lambda holds a bare this, so
    // the button must still exist when it runs.
    if (Reachable())
        runtime::Dispatch([this] { Click(); });
}

// The division drops the remainder, so one and a half times the designed density still gives 1.
// Below that density it would give 0 and the glyph would vanish, hence the max.
int GlyphScale(int dpi) { return std::max(1, dpi / design::kDpi); }

ButtonFace TBitBtn::Face(bool pushed, bool focused) const
{
    ButtonFace face;
    TRect r { 0, 0, Width(), Height() };
    face.defaultFrame = AnswersEnter();
    // The dark frame takes one pixel on each side, so a 75 by 25 button keeps a bevel of 73 by 23
    // at 1, 1.
    if (face.defaultFrame)
        r = { r.left + 1, r.top + 1, r.width - 2, r.height - 2 };
    face.bevel = r;
    face.pushed = pushed;
    face.font = Font();
    int underlined;
    face.caption = PlainCaption(&underlined);
    face.marked = m_caption;

    backend::Platform& platform = runtime::Platform();
    const int textWidth = platform.TextWidth(face.font, face.caption);
    const int textHeight = platform.TextHeight(face.font);
    face.glyph = GlyphFor(m_kind);
    face.glyphScale = GlyphScale(platform.ScreenDpi());
    const int scale = face.glyphScale;
    // Without a glyph these sizes and the gap are 0, which centres the caption alone.
    const int glyphWidth = face.glyph ? face.glyph->width * scale : 0;
    const int glyphHeight = face.glyph ? face.glyph->height * scale : 0;
    const int gap = face.glyph ? design::kGlyphGap * scale : 0;
    const int shift = pushed ? design::kPushedShift : 0;
    // Glyph, gap and text are centred as one block. In a width of 100, a glyph of 16, a gap of 4
    // and a text of 40 leave 40, so the glyph starts at 20 and the text at 40. The shift moves the
    // contents of a pushed button but not its bevel.
    const int left = r.left + (r.width - glyphWidth - gap - textWidth) / 2 + shift;
    const int middle = r.top + r.height / 2 + shift;
    if (face.glyph)
        face.glyphPlace = { left, middle - glyphHeight / 2, glyphWidth, glyphHeight };
    face.text = { left + glyphWidth + gap, middle - textHeight / 2, textWidth, textHeight };
    if (underlined >= 0) {
        const std::string_view shown = face.caption;
        const auto at = static_cast<std::size_t>(underlined);
        face.underline = true;
        // The text before the letter is measured, since letters differ in width. The end is the
        // letter's last pixel: a letter 7 wide starting at 40 is underlined from 40 to 46.
        face.underlineFrom = face.text.left + platform.TextWidth(face.font, shown.substr(0, at));
        face.underlineTo
            = face.underlineFrom + platform.TextWidth(face.font, shown.substr(at, 1)) - 1;
    }
    face.focusFrame = focused;
    face.focus = { face.text.left - 2, face.text.top - 1, textWidth + 4, textHeight + 2 };
    return face;
}

void TBitBtn::SetKind(TBitBtnKind kind)
{
    m_kind = kind;
    m_default = kind == bkOK;
    // A caption already given stays, and one read after the kind replaces this text, so Caption
    // and Kind may come in either order.
    if (kind == bkClose && m_caption.empty())
        m_caption = "&Close";
}

bool TBitBtn::SetProperty(const FormProperty& property)
{
    if (property.name == "Caption") {
        // Loading sets the field directly, without the repaint and observer calls of SetCaption.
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
