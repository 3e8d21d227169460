// A push button on the page: a <button> drawn from the face its owner lays out (the bevel, the
// glyph, the caption with its letter underlined, the focus frame), pushed while the mouse or
// Space holds it down, pressed when the browser clicks it.
#include "backends/web/control.h"

namespace web {

namespace {

    class ButtonElement final : public Element<> {
    public:
        ButtonElement(FormWindow& window, backend::Button& owner)
            : Element(window, owner, kButtonElement)
            , m_button(owner)
        {
        }

        void Paint() override
        {
            const backend::ButtonFace face = m_button.Face(m_pushed, HasFocus());
            int f[25] = { face.defaultFrame, face.pushed };
            Put(f + 2, face.bevel);
            Put(f + 6, face.glyphPlace);
            Put(f + 10, face.text);
            f[14] = face.underline;
            f[15] = face.underlineFrom;
            f[16] = face.underlineTo;
            f[17] = face.focusFrame;
            Put(f + 18, face.focus);
            f[22] = face.font.Height;
            f[23] = face.font.Bold;
            f[24] = Rgb(face.font.Color);
            const std::string& font = face.font.Name;
            qk_button(Id(), f, font.data(), static_cast<int>(font.size()), face.caption.data(),
                static_cast<int>(face.caption.size()));
            // Its keyboard shortcut, as a screen reader names it.
            if (const char letter = m_button.Accessible().Accelerator(); letter != m_letter) {
                m_letter = letter;
                if (letter)
                    SetAttribute(Id(), "aria-keyshortcuts", std::string("Alt+") + letter);
                else
                    RemoveAttribute(Id(), "aria-keyshortcuts");
            }
            if (face.glyph != m_glyph) {
                m_glyph = face.glyph;
                qk_button_glyph(Id(), m_glyph ? m_glyph->Pixels().data() : nullptr,
                    m_glyph ? m_glyph->width : 0, m_glyph ? m_glyph->height : 0);
            }
        }

        int Handle(Event event, int a, int b) override
        {
            switch (event) {
            case kClick:
                m_button.Pressed();
                return 0;
            case kPushed:
                m_pushed = a != 0;
                Paint();
                return 0;
            case kFocusIn:
            case kFocusOut:
                Paint(); // the focus frame
                break;
            default:
                break;
            }
            return Element::Handle(event, a, b);
        }

    private:
        static void Put(int* at, const TRect& r)
        {
            at[0] = r.left;
            at[1] = r.top;
            at[2] = r.width;
            at[3] = r.height;
        }

        backend::Button& m_button;
        const Glyph* m_glyph = nullptr;
        char m_letter = 0;
        bool m_pushed = false;
    };

} // namespace

std::unique_ptr<backend::ControlPeer> NewButton(FormWindow& window, backend::Button& button)
{
    return std::make_unique<ButtonElement>(window, button);
}

} // namespace web
