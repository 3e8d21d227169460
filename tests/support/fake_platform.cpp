// A platform with no screen.
#include "tests/support/fake_platform.h"

#include "components/edit.h"
#include "components/form.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

namespace fake {

namespace {

    State g_state;
    TForm* g_activeForm = nullptr;
    std::vector<backend::Box*> g_heldBoxes;

    // --- Time and timers ---------------------------------------------------------------------

    std::chrono::steady_clock::time_point g_now;
    int g_nextTimer = 0;
    struct Due {
        std::chrono::steady_clock::time_point at;
        std::function<void()> work;
    };
    std::map<int, Due> g_timers; // by the order they were started

    class Timer final : public backend::Timer {
    public:
        explicit Timer(int id)
            : m_id(id)
        {
        }
        ~Timer() override { g_timers.erase(m_id); }

    private:
        int m_id;
    };

    // --- Peers ---------------------------------------------------------------------------------

    // What every control's stand-in shares: bounds, visibility and the keyboard focus, which
    // brings its window the keyboard.
    template <class Base> class Peer : public Base {
    public:
        Peer(backend::Control& owner, TForm* form)
            : m_owner(owner)
            , m_form(form)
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
            g_activeForm = m_form;
            m_owner.FocusArrived();
        }
        bool HasFocus() const override { return g_state.focus == this; }

    private:
        backend::Control& m_owner;
        TForm* m_form;
    };

    class Field final : public Peer<backend::FieldPeer> {
    public:
        Field(backend::Field& owner, TForm* form)
            : Peer(owner, form)
            , m_owner(owner)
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
            if (from > to)
                std::swap(from, to);
            m_text.replace(static_cast<size_t>(from), static_cast<size_t>(to - from), text);
            m_caret = m_anchor = from + static_cast<int>(text.size());
            m_owner.Edited();
        }
        void SetFont(const TFont&) override { }
        void SetLimit(int characters) override { g_state.fieldLimit = characters; }

    private:
        backend::Field& m_owner;
        std::string m_text;
        int m_caret = 0, m_anchor = 0;
    };

    class Window final : public backend::WindowPeer {
    public:
        explicit Window(backend::Window& owner)
            : m_owner(owner)
        {
        }
        ~Window() override
        {
            if (g_activeForm == Form())
                g_activeForm = nullptr;
        }
        void SetCaption(const std::string&) override { }
        void SetPosition(int left, int top) override
        {
            g_state.windowLeft = left;
            g_state.windowTop = top;
        }
        backend::FrameExtents Frame() const override { return g_state.frame; }
        void SetClientSize(int, int) override { }
        void SetColor(TColor) override { }
        void SetSizeable(bool, int, int) override { }
        void Show() override
        {
            // The shown window gets the keyboard.
            m_showing = true;
            g_activeForm = Form();
            m_owner.Activated();
        }
        void Hide() override { m_showing = false; }
        bool Showing() const override { return m_showing; }
        bool HasKeyboard() const override { return g_activeForm == Form(); }
        TRect ScreenBounds() const override { return {}; }
        std::unique_ptr<backend::ControlPeer> CreateLabel(backend::Label& label) override
        {
            return std::make_unique<Peer<backend::ControlPeer>>(label, Form());
        }
        std::unique_ptr<backend::FieldPeer> CreateField(backend::Field& field) override
        {
            return std::make_unique<Field>(field, Form());
        }
        std::unique_ptr<backend::ControlPeer> CreateShape(backend::Shape& shape) override
        {
            return std::make_unique<Peer<backend::ControlPeer>>(shape, Form());
        }
        std::unique_ptr<backend::ControlPeer> CreateButton(backend::Button& button) override
        {
            return std::make_unique<Peer<backend::ControlPeer>>(button, Form());
        }

    private:
        // The tests' keys go to the form; the layer's forms are the windows' owners.
        TForm* Form() const { return static_cast<TForm*>(&m_owner); }

        backend::Window& m_owner;
        bool m_showing = false;
    };

    class Platform final : public backend::Platform {
    public:
        void Open(std::string_view) override { }
        std::string ProgramPath() const override { return "/opt/games/HEADLESS.EXE"; }
        char32_t LowerCase(char32_t c) const override
        {
            return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
        }
        std::unique_ptr<backend::WindowPeer> CreateFormWindow(backend::Window& window) override
        {
            return std::make_unique<Window>(window);
        }
        void Run() override { ++g_state.runs; }
        void Quit() override { ++g_state.quits; }
        void ShowBox(
            const backend::BoxLayout& layout, backend::WindowPeer*, backend::Box& box) override
        {
            g_state.boxes.push_back({ layout.caption, layout.message, layout.lines });
            g_state.layouts.push_back(layout);
            if (g_state.holdBoxes) {
                g_heldBoxes.push_back(&box);
                g_activeForm = nullptr;
                g_state.focus = nullptr;
            } else {
                box.Closed();
            }
        }
        int ScreenDpi() override { return g_state.dpi; }
        TRect WorkArea() override { return g_state.workArea; }
        int TextWidth(const TFont&, std::string_view text) override
        {
            return fake::TextWidth(text);
        }
        int TextHeight(const TFont& font) override { return fake::TextHeight(font); }
        std::unique_ptr<backend::Timer> StartTimer(
            double seconds, std::function<void()> work) override
        {
            const auto after = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                std::chrono::duration<double>(seconds));
            const int id = g_nextTimer++;
            g_timers[id] = { g_now + after, std::move(work) };
            return std::make_unique<Timer>(id);
        }
        std::chrono::steady_clock::time_point Now() override { return g_now; }
        std::string AccessibilityBusAddress() override { return g_state.busAddress; }
        void WatchAccessibilityBus(std::function<void()> changed) override
        {
            g_state.busWatcher = std::move(changed);
        }
        accessibility::Sink* StartAccessibility(accessibility::Program& program) override
        {
            ++g_state.moduleStarts;
            g_state.program = &program;
            return g_state.module;
        }
        void StopAccessibility() override { ++g_state.moduleStops; }
        void WatchSessionAccessibility(std::function<void()> changed) override
        {
            g_state.sessionWatcher = std::move(changed);
        }
        backend::SessionAccessibility SessionAccessibilityNow() override { return g_state.session; }
        void AskSessionAccessibilityBus() override { ++g_state.sessionAsks; }
    };

    TForm* ActiveForm() { return g_activeForm; }

} // namespace

int TextWidth(std::string_view text) { return 6 * static_cast<int>(text.size()); }

int TextHeight(const TFont& font) { return static_cast<int>(std::lround(font.Height * 13 / 11.0)); }

State& Screen() { return g_state; }

int HeldBoxes() { return static_cast<int>(g_heldBoxes.size()); }

void DismissBox()
{
    if (g_heldBoxes.empty())
        return;
    backend::Box* box = g_heldBoxes.back();
    g_heldBoxes.pop_back();
    box->Closed();
}

void AdvanceTime(std::chrono::milliseconds by)
{
    const auto until = g_now + by;
    for (;;) {
        // The earliest due, the first started among equals; each may start or end others.
        auto next = std::min_element(g_timers.begin(), g_timers.end(),
            [](const auto& a, const auto& b) { return a.second.at < b.second.at; });
        if (next == g_timers.end() || next->second.at > until)
            break;
        g_now = std::max(g_now, next->second.at);
        std::function<void()> work = std::move(next->second.work);
        g_timers.erase(next);
        work();
    }
    g_now = until;
}

int PendingTimers() { return static_cast<int>(g_timers.size()); }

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
