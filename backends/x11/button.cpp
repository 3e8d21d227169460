// A push button drawn by the program: its kind's picture left of the caption, a dark frame
// while Enter would press it, a dotted focus frame round the caption.
#include "backends/x11/button_release.h"
#include "backends/x11/fonts.h"
#include "backends/x11/widget_peer.h"
#include "backends/x11/window.h"
#include "backends/x11/xpm.h"
#include "components/bitbtn.h"
#include "components/glyphs.h"
#include "components/runtime.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Pixmap.H>
#include <FL/fl_draw.H>

namespace {

Fl_Pixmap* GlyphFor(TBitBtnKind kind)
{
    static const ToolkitXpm okXpm(kGlyphOk), retryXpm(kGlyphRetry), closeXpm(kGlyphClose);
    static Fl_Pixmap ok(okXpm.Data()), retry(retryXpm.Data()), close(closeXpm.Data());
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

class ButtonView final : public WidgetPeer<Fl_Button> {
public:
    explicit ButtonView(TBitBtn& owner)
        : m_owner(owner)
    {
        callback(
            [](Fl_Widget*, void* button) {
                runtime::Dispatch([button] { static_cast<TBitBtn*>(button)->Click(); });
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
            m_owner.FocusArrived();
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
        std::string shown = m_owner.PlainCaption(&underlined);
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

std::unique_ptr<backend::ControlPeer> NewButtonView(Fl_Window& window, TBitBtn& button)
{
    auto view = std::make_unique<ButtonView>(button);
    window.add(view.get());
    return view;
}
