// The component layer's platform in a browser: a page of DOM elements (page.js) in the shell's
// classic window, built with Emscripten.
//
// What it realises of components/backend.h, besides everything required:
//   [ ] Field::CaretMoved     none: the page's own accessibility follows the caret
//   [ ] Field::Paste          the page's clipboard answers at once (Field::Pasted)
//   [ ] Window::Painted       no accessibility module to look for
//   [ ] Box::Shown            the box is the page's own <dialog>, which the page exposes itself
//   [x] WindowPeer::SetTaskbarName  the page's title
//   [x] BuiltInAccessibility  the page's DOM is what a screen reader reads; the sink only tells
//                             each event's news, in a live region
//   [ ] AccessibilityBusAddress, WatchAccessibilityBus, StartAccessibility, StopAccessibility
//   [ ] WatchSessionAccessibility, SessionAccessibilityNow, AskSessionAccessibilityBus
//                             no bus: the page's own accessibility is what is read
//   [ ] WindowPeer::Frame     a page's window has no screen position to keep on the work area
//
// A page cannot wait: Run returns at once and the page's events come in from then on, each
// handled as one event of the layer (dom.cpp); the error box returns at once and reports its
// dismissal later. The page shows one window, the program's main form.
#include "backends/web/dom.h"
#include "backends/web/window.h"

#include <emscripten.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace web {

namespace {

    // Runs its work once, `seconds` from now, unless it goes first.
    class PageTimer final : public backend::Timer, public Target {
    public:
        PageTimer(double seconds, std::function<void()> work)
            : m_work(std::move(work))
        {
            qk_timer_start(Id(), seconds * 1000);
        }
        ~PageTimer() override
        {
            if (m_work)
                qk_timer_stop(Id());
        }
        int Handle(Event event, int, int) override
        {
            if (event == kTimer && m_work)
                std::exchange(m_work, nullptr)(); // may destroy this timer
            return 0;
        }

    private:
        std::function<void()> m_work;
    };

    // The error box as the layer laid it out, while it is up or waits under a later one.
    class PageBox final : public Target {
    public:
        PageBox(const backend::BoxLayout& layout, backend::Box& box,
            std::function<void(PageBox&)> dismissed)
            : box(box)
            , m_layout(layout)
            , m_dismissed(std::move(dismissed))
        {
        }
        void Show() const
        {
            const backend::BoxLayout& l = m_layout;
            const int values[19] = { l.font.Height, l.font.Bold, l.lineHeight, l.frame.left,
                l.frame.top, l.frame.width, l.frame.height, l.icon.left, l.icon.top, l.icon.width,
                l.icon.height, l.text.left, l.text.top, l.text.width, l.text.height, l.ok.left,
                l.ok.top, l.ok.width, l.ok.height };
            std::string lines;
            std::vector<int> lengths;
            for (const std::string& line : l.lines) {
                lines += line;
                lengths.push_back(static_cast<int>(line.size()));
            }
            qk_box(Id(), values, l.font.Name.data(), static_cast<int>(l.font.Name.size()),
                l.caption.data(), static_cast<int>(l.caption.size()), lines.data(), lengths.data(),
                static_cast<int>(lengths.size()));
        }
        int Handle(Event event, int, int) override
        {
            if (event == kDismiss)
                m_dismissed(*this); // may destroy this box
            return 0;
        }

        backend::Box& box;

    private:
        const backend::BoxLayout m_layout;
        std::function<void(PageBox&)> m_dismissed;
    };

    // What a screen reader hears besides the page itself: each event's news, once.
    class Announcer final : public accessibility::Sink {
    public:
        void Pump() override { }
        bool Key(const accessibility::KeyEvent&) override { return false; }
        void Shown(accessibility::Node&) override { }
        void Gone(accessibility::Node&) override { }
        void NameChanged(accessibility::Node&) override { }
        void TextChanged(accessibility::Node&, const std::string&, accessibility::Span) override { }
        void StatesChanged(accessibility::Node&, unsigned) override { }
        void CaretMoved(accessibility::Node&, bool) override { }
        void BoundsChanged(accessibility::Node&) override { }
        void FocusMoved() override { }
        void Announce(accessibility::Node&, const std::string& text) override
        {
            qk_announce(text.data(), static_cast<int>(text.size()));
        }
        void Rejoin() override { }
        void Stop() override { }
    };

    class PagePlatform final : public backend::Platform {
    public:
        // The shell has made the fonts known and shows the program's icon itself.
        void Open(std::string_view) override { }

        std::string ProgramPath() const override { return Taken(qk_program_path()); }
        char32_t LowerCase(char32_t c) const override { return qk_lower(c); }

        std::unique_ptr<backend::WindowPeer> CreateFormWindow(backend::Window& window) override
        {
            if (m_window)
                throw std::runtime_error("A page shows one window");
            auto peer = std::make_unique<FormWindow>(window);
            m_window = peer.get();
            return peer;
        }

        void Run() override { qk_running(); }
        void Quit() override { qk_end(); }

        void ShowBox(
            const backend::BoxLayout& layout, backend::WindowPeer*, backend::Box& box) override
        {
            m_boxes.push_back(std::make_unique<PageBox>(
                layout, box, [this](PageBox& dismissed) { Dismissed(dismissed); }));
            m_boxes.back()->Show();
        }

        int ScreenDpi() override { return 96; } // a CSS pixel is a 96th of an inch
        TRect WorkArea() override
        {
            int r[4] = {};
            qk_work_area(r);
            return { r[0], r[1], r[2], r[3] };
        }
        int TextWidth(const TFont& font, std::string_view text) override
        {
            return qk_text_width(font.Name.data(), static_cast<int>(font.Name.size()), font.Height,
                font.Bold, text.data(), static_cast<int>(text.size()));
        }
        int TextHeight(const TFont& font) override
        {
            return qk_line_height(
                font.Name.data(), static_cast<int>(font.Name.size()), font.Height);
        }

        std::unique_ptr<backend::Timer> StartTimer(
            double seconds, std::function<void()> work) override
        {
            return std::make_unique<PageTimer>(seconds, std::move(work));
        }
        std::chrono::steady_clock::time_point Now() override
        {
            using Milliseconds = std::chrono::duration<double, std::milli>;
            return std::chrono::steady_clock::time_point(
                std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                    Milliseconds(emscripten_get_now())));
        }

        accessibility::Sink* BuiltInAccessibility() override { return &m_announcer; }

    private:
        // Reported at once; a box that waited under it shows again.
        void Dismissed(PageBox& dismissed)
        {
            auto at = std::find_if(m_boxes.begin(), m_boxes.end(),
                [&dismissed](const std::unique_ptr<PageBox>& b) { return b.get() == &dismissed; });
            if (at == m_boxes.end())
                return;
            const std::unique_ptr<PageBox> gone = std::move(*at);
            m_boxes.erase(at);
            if (!m_boxes.empty())
                m_boxes.back()->Show();
            gone->box.Closed();
        }

        FormWindow* m_window = nullptr;
        std::vector<std::unique_ptr<PageBox>> m_boxes; // the one showing last
        Announcer m_announcer;
    };

} // namespace

} // namespace web

std::unique_ptr<backend::Platform> backend::CreatePlatform()
{
    return std::make_unique<web::PagePlatform>();
}
