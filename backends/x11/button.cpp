// A push button drawn by the program from the face its owner lays out.
#include "backends/x11/button_release.h"
#include "backends/x11/control.h"
#include "backends/x11/fonts.h"
#include "backends/x11/window.h"
#include "backends/x11/xpm.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Pixmap.H>
#include <FL/fl_draw.H>

#include <map>
#include <memory>

namespace {

// Each glyph made a toolkit picture once, and once at each larger size a face asks for (the
// toolkit copies a picture to another size pixel by nearest pixel).
Fl_Image& PictureOf(const Glyph& glyph, int width, int height)
{
    // The pixmap is built from xpm.Data(), so xpm must stay declared before it: members are
    // initialized in declaration order.
    struct Picture {
        ToolkitXpm xpm;
        Fl_Pixmap pixmap;
        std::map<std::pair<int, int>, std::unique_ptr<Fl_Image>> scaled;
        explicit Picture(const char* const* lines)
            : xpm(lines)
            , pixmap(xpm.Data())
        {
        }
    };
    // Keyed by the glyph's address and never emptied, so a glyph must keep its address and its
    // picture while the program draws.
    static std::map<const Glyph*, std::unique_ptr<Picture>> pictures;
    std::unique_ptr<Picture>& picture = pictures[&glyph];
    if (!picture)
        picture = std::make_unique<Picture>(glyph.xpm);
    if (width == picture->pixmap.w() && height == picture->pixmap.h())
        return picture->pixmap;
    // When a 16x16 glyph is asked for at 24x24, the first call makes the copy and later ones find
    // it under {24, 24}.
    std::unique_ptr<Fl_Image>& scaled = picture->scaled[{ width, height }];
    if (!scaled)
        scaled.reset(picture->pixmap.copy(width, height));
    return *scaled;
}

class ButtonView final : public WidgetPeer<Fl_Button> {
public:
    explicit ButtonView(backend::Button& owner)
        : m_owner(owner)
    {
        // The callback carries a bare pointer to the owner, which must therefore outlive this
        // widget.
        callback([](Fl_Widget*, void* button) { static_cast<backend::Button*>(button)->Pressed(); },
            &owner);
    }

    int handle(int event) override
    {
        switch (event) {
        case FL_SHORTCUT:
            return 0; // accelerators and Enter belong to the form
        case FL_KEYBOARD:
            // A stroke the owner does not keep is returned as unused, so the toolkit can offer it
            // elsewhere; a kept one goes on to the base class.
            if (!m_owner.Keeps(StrokeFromEvent()))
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
        // The face is asked for at each draw and depends on the focus, which is why handle()
        // redraws when the focus comes or goes.
        const backend::ButtonFace face = m_owner.Face(value(), Fl::focus() == this);
        const int X = x(), Y = y();
        if (face.defaultFrame)
            fl_rect(X, Y, w(), h(), FL_BLACK);
        draw_box(face.pushed ? FL_DOWN_BOX : FL_UP_BOX, X + face.bevel.left, Y + face.bevel.top,
            face.bevel.width, face.bevel.height, ToolkitColor(clBtnFace));
        if (face.glyph)
            PictureOf(*face.glyph, face.glyphPlace.width, face.glyphPlace.height)
                .draw(X + face.glyphPlace.left, Y + face.glyphPlace.top);

        UseFont(face.font);
        fl_color(ToolkitColor(face.font.Color));
        // Text is drawn from its baseline: with Y 40, text top 6, height 15 and descent 3 it lies
        // at 58, and the underline one pixel below at 59.
        const int baseline = Y + face.text.top + fl_height() - fl_descent();
        fl_draw(face.caption.data(), static_cast<int>(face.caption.size()), X + face.text.left,
            baseline);
        if (face.underline)
            fl_line(X + face.underlineFrom, baseline + 1, X + face.underlineTo, baseline + 1);
        if (face.focusFrame) {
            fl_color(FL_BLACK);
            fl_line_style(FL_DOT);
            fl_rect(X + face.focus.left, Y + face.focus.top, face.focus.width, face.focus.height);
            // Back to solid lines, or later drawing would come out dotted.
            fl_line_style(0);
        }
    }

private:
    backend::Button& m_owner;
};

} // namespace

std::unique_ptr<backend::ControlPeer> NewButtonView(Fl_Window& window, backend::Button& button)
{
    // The caller owns the widget although the window lists it as a child; the peer's destructor
    // takes it out of the window, so it is not deleted twice.
    return AddedView<ButtonView>(window, button);
}
