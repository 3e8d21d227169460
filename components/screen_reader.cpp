// When the accessibility module is loaded, and which bus it joins.
#include "components/screen_reader.h"

#include "components/accessibility.h"
#include "components/runtime.h"

#include <cstdlib>
#include <utility>

namespace {

// The bus the environment names, which no platform watches: it changes only with the program.
std::string NamedBus()
{
    const char* address = std::getenv("AT_SPI_BUS_ADDRESS");
    return address ? address : "";
}

} // namespace

ScreenReaders::ScreenReaders(accessibility::Reporter& reporter)
    : m_reporter(reporter)
{
}

ScreenReaders::~ScreenReaders() = default;

void ScreenReaders::LoopStarts()
{
    m_address.clear();
    m_lost = m_noModule = m_sessionOn = false;
    const char* refused = std::getenv("NO_AT_BRIDGE");
    m_armed = !(refused && std::atoi(refused) == 1) && !m_sink;
}

void ScreenReaders::Painted()
{
    if (!m_armed)
        return;
    m_armed = false;
    m_look = runtime::Platform().StartTimer(0.0, [this] { LookForBus(); });
}

void ScreenReaders::LookForBus()
{
    // The platform's bus is watched for the program's life, for a bus that starts, or one that
    // replaces the module's, unless the environment names the bus.
    if (NamedBus().empty()) {
        m_watching = true;
        backend::Platform& platform = runtime::Platform();
        platform.WatchAccessibilityBus([this] { BusMayHaveChanged(); });
        platform.WatchSessionAccessibility([this] { SessionChanged(); });
    }
    BusChanged();
}

void ScreenReaders::SessionChanged()
{
    // The desktop's switch or a screen reader turns the module on; the address is asked for
    // each time either turns on, since the bus may have changed while they were off.
    backend::Platform& platform = runtime::Platform();
    const backend::SessionAccessibility session = platform.SessionAccessibilityNow();
    const bool was = std::exchange(m_sessionOn, session.enabled || session.screenReader);
    if (m_sessionOn && !was)
        platform.AskSessionAccessibilityBus();
    BusMayHaveChanged();
}

void ScreenReaders::BusMayHaveChanged()
{
    if (!m_change)
        m_change = runtime::Platform().StartTimer(0.0, [this] {
            std::unique_ptr<backend::Timer> fired = std::move(m_change);
            BusChanged();
        });
}

std::string ScreenReaders::BusAddress() const
{
    // Where the address comes from, first found first: the environment, the platform's system
    // (X11's root window), and the session, once it says accessibility is on.
    if (std::string named = NamedBus(); !named.empty())
        return named;
    backend::Platform& platform = runtime::Platform();
    if (std::string system = platform.AccessibilityBusAddress(); !system.empty())
        return system;
    return m_sessionOn ? platform.SessionAccessibilityNow().busAddress : std::string();
}

void ScreenReaders::BusChanged()
{
    const std::string address = BusAddress();
    if (address.empty())
        return; // none runs now: one that starts is reported
    if (address == m_address && !m_lost)
        return;
    m_address = address;
    if (m_sink)
        m_sink->Rejoin();
    else if (!m_noModule)
        Load();
}

void ScreenReaders::Load()
{
    m_noModule = true;
    accessibility::Sink* sink = runtime::Platform().StartAccessibility(*this);
    if (!sink)
        return;
    m_noModule = false;
    m_sink = sink;
    m_reporter.Connect(sink);
    sink->FocusMoved();
    sink->Pump();
}

void ScreenReaders::Stop()
{
    m_armed = false;
    backend::Platform& platform = runtime::Platform();
    if (std::exchange(m_watching, false)) {
        platform.WatchAccessibilityBus(nullptr);
        platform.WatchSessionAccessibility(nullptr);
    }
    m_look.reset();
    m_change.reset();
    if (!m_sink)
        return;
    m_reporter.Connect(nullptr);
    m_sink = nullptr;
    platform.StopAccessibility();
}

std::string ScreenReaders::ApplicationName() const { return runtime::Title(); }

std::vector<accessibility::Node*> ScreenReaders::Windows() const { return m_reporter.Windows(); }

accessibility::Node* ScreenReaders::ActiveWindow() const { return m_reporter.ActiveWindow(); }

accessibility::Node* ScreenReaders::Focus() const { return m_reporter.Focus(); }

void ScreenReaders::BusLost()
{
    m_lost = true;
    // The session's launcher may run the next bus at another address.
    if (m_sessionOn)
        runtime::Platform().AskSessionAccessibilityBus();
    BusMayHaveChanged();
}

void ScreenReaders::BusJoined() { m_lost = false; }
