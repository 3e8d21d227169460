// A platform with no screen.
#include "tests/support/fake_platform.h"

#include "components/bitbtn.h"
#include "components/edit.h"
#include "components/form.h"
#include "components/label.h"
#include "components/shape.h"

#include <cmath>

namespace fake {

namespace {

    State g_state;
    TForm* g_activeForm = nullptr;

    // What every control's stand-in shares: bounds, visibility and the keyboard focus.
    template <class Base> class Peer : public Base {
    public:
        explicit Peer(TControl& owner)
            : m_owner(owner)
        {
        }
        ~Peer() override
        {
            if (g_state.focus == this)
                g_state.focus = nullptr;
        }
        void SetBounds(const TRect&) override { }
        void SetVisible(bool) override { }
        void Repaint() override { }
        void TakeFocus() override
        {
            if (g_state.focus == this)
                return;
            g_state.focus = this;
            m_owner.FocusArrived();
        }
        bool HasFocus() const override { return g_state.focus == this; }
        TControl& Owner() const { return m_owner; }

    private:
        TControl& m_owner;
    };

    class Edit final : public Peer<backend::EditPeer> {
    public:
        explicit Edit(TEdit& edit)
            : Peer(edit)
            , m_edit(edit)
        {
        }
        std::string Text() const override { return m_text; }
        void SetText(std::string_view text) override
        {
            m_text = text;
            m_caret = m_anchor = static_cast<int>(m_text.size());
        }
        int Caret() const override { return m_caret; }
        int Anchor() const override { return m_anchor; }
        void Select(int anchor, int caret) override
        {
            m_anchor = anchor;
            m_caret = caret;
        }
        void Replace(int from, int to, std::string_view text) override
        {
            m_text.replace(static_cast<size_t>(from), static_cast<size_t>(to - from), text);
            m_caret = m_anchor = from + static_cast<int>(text.size());
            m_edit.UserEdited();
        }
        void SetFont(const TFont&) override { }

    private:
        TEdit& m_edit;
        std::string m_text;
        int m_caret = 0, m_anchor = 0;
    };

    class Window final : public backend::WindowPeer {
    public:
        explicit Window(TForm& form)
            : m_form(form)
        {
        }
        ~Window() override
        {
            if (g_activeForm == &m_form)
                g_activeForm = nullptr;
        }
        void SetCaption(const std::string&) override { }
        void SetPosition(int, int) override { }
        void SetClientSize(int, int) override { }
        void SetColor(TColor) override { }
        void SetSizeable(bool) override { }
        void Show() override
        {
            // The shown window gets the keyboard.
            m_showing = true;
            g_activeForm = &m_form;
            m_form.Activated();
        }
        void Hide() override { m_showing = false; }
        bool Showing() const override { return m_showing; }
        bool HasKeyboard() const override { return g_activeForm == &m_form; }
        TRect ScreenBounds() const override { return {}; }
        std::unique_ptr<backend::ControlPeer> CreateLabel(TLabel& label) override
        {
            return std::make_unique<Peer<backend::ControlPeer>>(label);
        }
        std::unique_ptr<backend::EditPeer> CreateEdit(TEdit& edit) override
        {
            return std::make_unique<Edit>(edit);
        }
        std::unique_ptr<backend::ControlPeer> CreateShape(TShape& shape) override
        {
            return std::make_unique<Peer<backend::ControlPeer>>(shape);
        }
        std::unique_ptr<backend::ControlPeer> CreateButton(TBitBtn& button) override
        {
            return std::make_unique<Peer<backend::ControlPeer>>(button);
        }

    private:
        TForm& m_form;
        bool m_showing = false;
    };

    class Platform final : public backend::Platform {
    public:
        void Open() override { }
        std::string ProgramPath() const override { return "/opt/games/HEADLESS.EXE"; }
        char32_t LowerCase(char32_t c) const override
        {
            return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
        }
        std::unique_ptr<backend::WindowPeer> CreateFormWindow(TForm& form) override
        {
            return std::make_unique<Window>(form);
        }
        void LoopStarts() override { }
        void WaitForEvents() override { }
        void LoopEnded() override { }
        void ShowErrorBox(ErrorBox& box, TForm*) override { g_state.boxes.push_back(box); }
        int ScreenDpi() override { return g_state.dpi; }
        int TextWidth(const TFont&, std::string_view text) override
        {
            return fake::TextWidth(text);
        }
        int TextHeight(const TFont& font) override { return fake::TextHeight(font); }
    };

    TForm* ActiveForm() { return g_activeForm; }

} // namespace

int TextWidth(std::string_view text) { return 6 * static_cast<int>(text.size()); }

int TextHeight(const TFont& font) { return static_cast<int>(std::lround(font.Height * 13 / 11.0)); }

State& Screen() { return g_state; }

TControl* FocusedControl()
{
    TForm* form = ActiveForm();
    return form ? form->FocusedControl() : nullptr;
}

void Type(TEdit& edit, const std::string& text)
{
    edit.ReplaceAsTyped(
        std::min(edit.Caret(), edit.Anchor()), std::max(edit.Caret(), edit.Anchor()), text);
}

bool Key(KeyStroke::Key key, bool shift)
{
    KeyStroke stroke;
    stroke.key = key;
    stroke.shift = shift;
    return ActiveForm() && ActiveForm()->DialogKey(stroke);
}

bool Letter(char letter, bool alt)
{
    KeyStroke stroke;
    stroke.letter = letter;
    stroke.alt = alt;
    return ActiveForm() && ActiveForm()->DialogKey(stroke);
}

} // namespace fake

std::unique_ptr<backend::Platform> backend::CreatePlatform()
{
    return std::make_unique<fake::Platform>();
}
