// When the accessibility module is loaded, and which bus it joins: a platform that offers the
// module (AT-SPI) looks up the bus its system names and loads the module; this decides when.
//
// Off means off: nothing of the module is loaded unless an accessibility bus runs and
// NO_AT_BRIDGE is not 1. The look happens after the main window's first paint, so the start is
// not delayed. The bus is the one AT_SPI_BUS_ADDRESS names, or else the one the platform's
// system names (X11: the root window's AT_SPI_BUS, which the bus launcher sets when the
// desktop's accessibility switch is on or a screen reader asks for the bus), or else, once the
// desktop session says accessibility is on (the switch, or a screen reader), the one the session
// names (Linux: org.a11y.Bus on the session bus; on a Wayland desktop the launcher names it
// nowhere else). The platform reports each possible change of the latter two, so that a bus
// that starts later, or replaces the module's, or a screen reader that starts later, is found.
// Once the module lost its bus (its connection closed), each report is looked at, also of the
// same address, until the module has joined a bus again: a launcher that reuses its socket names
// the same address for the bus that replaces the lost one, maybe only after the module found
// nothing there. An address tried before is otherwise not tried again. Accessibility turned off
// later leaves the module where it is.
#pragma once

#include "accessibility/contract.h"
#include "components/backend.h"

#include <memory>
#include <string>

namespace accessibility {
class Reporter;
}

class ScreenReaders final : public accessibility::Program {
public:
    explicit ScreenReaders(accessibility::Reporter& reporter);
    ~ScreenReaders();
    ScreenReaders(const ScreenReaders&) = delete;
    ScreenReaders& operator=(const ScreenReaders&) = delete;

    // The event loop is about to run: the next paint starts the look for a bus.
    void LoopStarts();
    void Painted();
    // The event loop ended: the module leaves the bus before the windows go.
    void Stop();

    // accessibility::Program
    std::string ApplicationName() const override;
    std::vector<accessibility::Node*> Windows() const override;
    accessibility::Node* ActiveWindow() const override;
    accessibility::Node* Focus() const override;
    // The address of the accessibility bus that runs now, or empty.
    std::string BusAddress() const override;
    void BusLost() override;
    void BusJoined() override;

private:
    void LookForBus();
    // A bus appeared, another replaced it, or the module lost its own: looked at after the
    // current event, once however often it is reported.
    void BusMayHaveChanged();
    void BusChanged();
    // The session's word on accessibility may have changed.
    void SessionChanged();
    void Load();

    accessibility::Reporter& m_reporter;
    accessibility::Sink* m_sink = nullptr; // the loaded module, or null
    bool m_armed = false; // the next paint starts the look for a bus
    bool m_watching = false;
    std::string m_address; // of the bus the module last joined or tried to
    // The module lost its bus and has not joined another since: the same address may serve a
    // new one, however often it was tried meanwhile.
    bool m_lost = false;
    bool m_noModule = false; // none could be started: not tried again
    bool m_sessionOn = false; // the session says accessibility is on
    std::unique_ptr<backend::Timer> m_look, m_change;
};
