// The application object.
#include "components/application.h"

#include "components/exceptions.h"
#include "components/runtime.h"
#include "utf8/utf8.h"

#include <utility>

namespace {
TApplication g_application;
}

TApplication* Application = &g_application;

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
    while (!m_forms.empty())
        m_forms.pop_back();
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
    platform.Open();
    m_title = TitleFromProgramPath(
        platform.ProgramPath(), [&platform](char32_t c) { return platform.LowerCase(c); });
}

void TApplication::Run()
{
    TForm* main = MainForm();
    if (!main)
        return;
    backend::Platform& platform = Platform();
    platform.LoopStarts();
    Dispatch([main] { main->Show(); });
    while (main->Showing())
        platform.WaitForEvents();
    platform.LoopEnded();
}

void TApplication::Dispatch(const std::function<void()>& handler)
{
    m_accessibility.HandlerStarts();
    try {
        handler();
    } catch (const std::exception& error) {
        ShowException(error);
    }
    m_accessibility.HandlerEnded();
}

void TApplication::ShowException(const std::exception& error)
{
    auto* own = dynamic_cast<const Exception*>(&error);
    ErrorBox box { m_title, (own ? own->Message() : std::string(error.what())) + ".", {} };
    const ErrorBox* outer = std::exchange(m_shownBox, &box);
    Platform().ShowErrorBox(box, MainForm());
    m_shownBox = outer;
}

namespace runtime {

backend::Platform& Platform() { return Application->Platform(); }
void Dispatch(const std::function<void()>& handler) { Application->Dispatch(handler); }
ControlObserver& Observer() { return Application->Accessibility(); }

} // namespace runtime
