// The application object.
#include "components/application.h"

#include "components/exceptions.h"
#include "components/resources.h"
#include "components/runtime.h"
#include "utf8/utf8.h"

#include <algorithm>
#include <utility>

namespace {
TApplication g_application;
}

TApplication* Application = &g_application;

// An error box on its way through the platform: what it says, how it is laid out, and which
// window had the keyboard before it.
class TApplication::ShownBox final : public backend::Box {
public:
    ShownBox(TApplication& application, ErrorBox shown, backend::Platform& platform)
        : content(std::move(shown))
        , layout(LayOutBox(content, platform))
        , m_application(application)
    {
        content.lines = layout.lines;
    }
    void Shown(backend::BoxPeer& peer) override
    {
        m_application.m_accessibility.BoxShown(content, peer);
    }
    void Closed() override { m_application.BoxClosed(*this); }

    ErrorBox content;
    const backend::BoxLayout layout;
    TForm* keyboard = nullptr;

private:
    TApplication& m_application;
};

TApplication::TApplication() = default;
TApplication::~TApplication() { ReleaseForms(); }

backend::Platform& TApplication::Platform()
{
    if (!m_platform)
        m_platform = backend::CreatePlatform();
    return *m_platform;
}

void TApplication::ReleaseForms()
{
    // A loop that still runs ends first, as the program does (tests of the layer start afresh).
    if (m_running && !m_ended)
        Finish();
    while (!m_forms.empty())
        m_forms.pop_back();
    m_running = m_ended = false;
}

std::string TitleFromProgramPath(
    const std::string& path, const std::function<char32_t(char32_t)>& lowerCase)
{
    // A file name is any bytes; what is no UTF-8 becomes U+FFFD, so the title is valid text.
    std::string name = path.substr(path.rfind('/') + 1);
    name = name.substr(0, name.find('.'));
    std::string title;
    for (std::size_t pos = 0; pos < name.size();) {
        const bool first = pos == 0;
        const char32_t c = DecodeUtf8(name, pos);
        AppendUtf8(title, first ? c : lowerCase(c));
    }
    return title;
}

void TApplication::Initialize()
{
    backend::Platform& platform = Platform();
    platform.Open(FindResource("MAINICON").value_or(std::string_view()));
    m_title = TitleFromProgramPath(
        platform.ProgramPath(), [&platform](char32_t c) { return platform.LowerCase(c); });
    if (accessibility::Sink* sink = platform.BuiltInAccessibility())
        m_accessibility.Connect(sink);
}

void TApplication::Run()
{
    TForm* main = MainForm();
    if (!main || m_ended)
        return;
    m_running = true;
    m_screenReaders.LoopStarts();
    Dispatch([main] { main->Show(); });
    EndIfDone(); // a window that could not show ends the program
    if (m_ended)
        return;
    m_inLoop = true;
    Platform().Run();
    m_inLoop = false;
    if (m_ended)
        Finish();
}

void TApplication::Dispatch(const std::function<void()>& handler)
{
    m_accessibility.HandlerStarts();
    try {
        handler();
    } catch (const Exception& error) {
        ShowException(error);
    } catch (const std::exception& error) {
        ShowException(error);
    }
    m_accessibility.HandlerEnded();
}

void TApplication::ShowException(const std::exception& error) { ShowMessage(error.what()); }

// The message as it stands: it may hold any character, a NUL among them.
void TApplication::ShowException(const Exception& error) { ShowMessage(error.Message()); }

void TApplication::ShowMessage(const std::string& message)
{
    backend::Platform& platform = Platform();
    ShownBox& box = *m_boxes.emplace_back(
        std::make_unique<ShownBox>(*this, ErrorBox { m_title, message + ".", {} }, platform));
    for (const auto& form : m_forms)
        if (form->Showing() && form->Peer().HasKeyboard())
            box.keyboard = form.get();
    TForm* owner = MainForm();
    platform.ShowBox(box.layout, owner ? &owner->Peer() : nullptr, box);
}

const ErrorBox* TApplication::ShownErrorBox() const
{
    return m_boxes.empty() ? nullptr : &m_boxes.back()->content;
}

void TApplication::BoxClosed(ShownBox& box)
{
    TForm* keyboard = box.keyboard;
    auto at = std::find_if(m_boxes.begin(), m_boxes.end(),
        [&box](const std::unique_ptr<ShownBox>& shown) { return shown.get() == &box; });
    if (at == m_boxes.end())
        return;
    std::unique_ptr<ShownBox> closed = std::move(*at);
    m_boxes.erase(at);
    // The system gives the keyboard back with the next input event, if at all; a box closed
    // without one (by a screen reader's click) would leave no control with the focus.
    const bool anyHasKeyboard = std::any_of(m_forms.begin(), m_forms.end(),
        [](const std::unique_ptr<TForm>& form) { return form->Peer().HasKeyboard(); });
    if (m_boxes.empty() && keyboard && keyboard->Showing() && !anyHasKeyboard)
        keyboard->Activated();
    m_accessibility.BoxClosed();
    EndIfDone();
}

void TApplication::Closed(TContainer& window)
{
    if (&window == MainForm())
        EndIfDone();
}

void TApplication::EndIfDone()
{
    if (m_ended || !m_boxes.empty())
        return;
    TForm* main = MainForm();
    const bool over = main ? m_running && !main->Showing() : m_creating == 0;
    if (!over)
        return;
    m_ended = true;
    Platform().Quit();
    // A desktop platform's loop returns once the current event has been handled (Run
    // finishes then); a page's returned long ago.
    if (!m_inLoop)
        Finish();
}

void TApplication::Finish()
{
    m_screenReaders.Stop();
    if (accessibility::Sink* sink = Platform().BuiltInAccessibility();
        sink && m_accessibility.Connected() == sink)
        m_accessibility.Connect(nullptr);
}

void backend::HandleEvent(const std::function<void()>& work) { Application->Dispatch(work); }

namespace runtime {

backend::Platform& Platform() { return Application->Platform(); }
void Dispatch(const std::function<void()>& handler) { Application->Dispatch(handler); }
ControlObserver& Observer() { return Application->Accessibility(); }
accessibility::Node& NodeFor(TControl& control)
{
    return *Application->Accessibility().NodeFor(control);
}
accessibility::Node& NodeFor(TContainer& window)
{
    return *Application->Accessibility().NodeFor(window);
}
const std::string& Title() { return Application->Title(); }
bool BoxUp() { return Application->BoxUp(); }
void Closed(TContainer& window) { Application->Closed(window); }
void Painted() { Application->Painted(); }
PasteTransfers& Pastes() { return Application->Pastes(); }

} // namespace runtime
