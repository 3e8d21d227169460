// The layer's side of screen readers: the windows, controls and error box described as nodes
// for the accessibility module, and every change the controls report passed on to it. The
// platform loads the module and connects it here; until then each report is one test.
#pragma once

#include "accessibility/contract.h"
#include "components/observer.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

class TContainer;
class TControl;

namespace accessibility {

class Reporter final : public ControlObserver {
public:
    Reporter();
    ~Reporter();
    Reporter(const Reporter&) = delete;
    Reporter& operator=(const Reporter&) = delete;

    // The module the platform loaded, or null once it left.
    void Connect(Sink* sink);
    Sink* Connected() const { return m_sink; }

    // What the module asks of the layer (through the platform's Host).
    std::vector<Node*> Windows(); // the windows on screen: forms, then the error box
    Node* ActiveWindow();
    Node* Focus();
    bool BoxOpen() const { return m_box != nullptr; }

    // Nodes are made when first asked for and live as long as what they describe.
    Node* NodeFor(TControl& control);
    Node* NodeFor(TContainer& window);

    // One event's handlers run (calls nest). What the program writes meanwhile into controls a
    // player is not at is that event's news, said once the outermost handler ended.
    void HandlerStarts() { ++m_handlers; }
    void HandlerEnded();

    // ControlObserver
    void Shown(TControl& control) override;
    void Hidden(TControl& control) override;
    void Destroyed(TControl& control) override;
    void Shown(TContainer& window) override;
    void Closed(TContainer& window) override;
    void Destroyed(TContainer& window) override;
    void NameChanged(TControl& control) override;
    void TextChanged(TControl& control, const std::string& before, TextSpan replaced) override;
    void CaretMoved(TControl& control, bool selection) override;
    void BoundsChanged(TControl& control) override;
    void FocusMoved() override;
    void Written(TControl& control) override;
    void BoxShown(const ErrorBox& box, backend::BoxPeer& peer) override;
    void BoxClosed() override;

    class OwnedNode;
    class BoxNode;

private:
    // A window's news in words: its message lines as they stand, then what was written.
    std::string News(TContainer& window, const std::vector<TControl*>& written);

    Sink* m_sink = nullptr;
    int m_handlers = 0;
    std::vector<TControl*> m_written; // during a handler, in the order written
    // Each control's and window's node, by what it describes: a window's few, looked through.
    template <class Key>
    using Nodes = std::vector<std::pair<const Key*, std::unique_ptr<OwnedNode>>>;
    Nodes<TControl> m_controls;
    Nodes<TContainer> m_windows;
    std::unique_ptr<BoxNode> m_box;
};

} // namespace accessibility
