// The layer's windows, controls and error box as nodes for the accessibility module, and the
// changes the controls report passed on to it.
#include "components/accessibility.h"

#include "components/bitbtn.h"
#include "components/edit.h"
#include "components/errorbox.h"
#include "components/label.h"
#include "components/runtime.h"
#include "components/shape.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace accessibility {

// The reporter owns its nodes through this type, and the virtual destructor lets each be deleted
// as what it really is.
class Reporter::OwnedNode : public Node {
public:
    virtual ~OwnedNode() = default;
};

namespace {

    Rect ToRect(const TRect& r) { return { r.left, r.top, r.width, r.height }; }

    // A control's place on the screen: its window's client area plus its place in it.
    Rect ScreenBounds(const TControl& control)
    {
        // A control's own place is relative to its window's client area. With the client at
        // 248,173 a control at 64,168 is at 312,341 on the screen. A control without a window
        // keeps its own coordinates.
        Rect r = ToRect(control.Bounds());
        if (TContainer* window = control.Parent()) {
            TRect client = window->Peer().ScreenBounds();
            r.x += client.left;
            r.y += client.top;
        }
        return r;
    }

    // The colour of a shape in words, as a player would say it.
    std::string ColourName(TColor colour)
    {
        static const std::pair<TColor, const char*> names[] = {
            { clWhite, "White" },
            { clRed, "Red" },
            { clGreen, "Green" },
            { clBlack, "Black" },
            { clBtnFace, "Light grey" },
            { clBtnShadow, "Grey" },
        };
        // Only an exact match gets a name; a shade one step off falls through to the digits.
        for (const auto& [known, name] : names)
            if (known == colour)
                return name;
        // Spells the colour as six hexadecimal digits, the high half of each part first: 255, 128,
        // 0 becomes "Colour #ff8000".
        std::string name = "Colour #";
        for (const std::uint8_t part : { colour.r, colour.g, colour.b })
            for (const int shift : { 4, 0 })
                name += "0123456789abcdef"[(part >> shift) & 15];
        return name;
    }

    // A window as a root of the tree: it has no parent node, and its children are its visible
    // controls. It reads the window at each call and keeps no copy, so it cannot fall behind.
    class WindowNode final : public Reporter::OwnedNode {
    public:
        WindowNode(Reporter& reporter, TContainer& window)
            : m_reporter(reporter)
            , m_window(window)
        {
        }
        Role GetRole() const override { return Role::Frame; }
        std::string Name() const override { return m_window.Caption(); }
        Node* Parent() const override { return nullptr; }
        std::vector<Node*> Children() const override
        {
            // Built anew for each call, in the order of the window's controls. Nodes that do not
            // exist yet are made on the way.
            std::vector<Node*> children;
            for (const auto& control : m_window.Controls())
                if (control->Visible())
                    children.push_back(m_reporter.NodeFor(*control));
            return children;
        }
        unsigned States() const override
        {
            unsigned states = Enabled;
            if (m_window.Showing())
                states |= Visible | Showing;
            if (m_window.Peer().HasKeyboard())
                states |= Active;
            if (m_window.Sizeable())
                states |= Resizable;
            return states;
        }
        Rect Bounds() const override { return ToRect(m_window.Peer().ScreenBounds()); }

    private:
        Reporter& m_reporter;
        TContainer& m_window;
    };

    // What every control's node shares.
    class ControlNode : public Reporter::OwnedNode {
    public:
        // Both references must outlive the node. For the control, Reporter::Destroyed sees to that
        // by dropping the node when the control goes.
        ControlNode(Reporter& reporter, TControl& control)
            : m_reporter(reporter)
            , m_control(control)
        {
        }
        Node* Parent() const override
        {
            // Goes through the reporter, so a client gets the same node for the window here as
            // from Windows().
            return m_control.Parent() ? m_reporter.NodeFor(*m_control.Parent()) : nullptr;
        }
        unsigned States() const override
        {
            unsigned states = Enabled;
            if (m_control.Visible())
                states |= Visible;
            // Visible is the control's own setting, while Showing also needs its window on the
            // screen. A visible control in a closed window therefore has the first without the
            // second.
            if (m_control.Visible() && m_control.Parent() && m_control.Parent()->Showing())
                states |= Showing;
            if (m_control.CanFocus())
                states |= Focusable;
            if (m_control.Focused())
                states |= Focused;
            return states;
        }
        Rect Bounds() const override { return ScreenBounds(m_control); }
        void Focus() override
        {
            // A request that cannot be met is ignored without a report to the client.
            if (m_control.CanFocus() && Reachable())
                m_control.Peer()->TakeFocus();
        }

    protected:
        // A modal box disables every other window, for clients as for the mouse.
        bool Reachable() const { return m_control.Reachable(); }

        Reporter& m_reporter;
        TControl& m_control;
    };

    class LabelNode final : public ControlNode {
    public:
        LabelNode(Reporter& reporter, TLabel& label)
            : ControlNode(reporter, label)
            , m_label(label)
        {
        }
        Role GetRole() const override
        {
            // The same class serves both kinds of label; the message line has its own role because
            // Reporter treats it differently when text changes and when news is read out.
            return m_label.MessageLine() ? Role::MessageLine : Role::Label;
        }
        std::string Name() const override { return m_label.Caption(); }
        std::string Text() const override { return m_label.Caption(); }
        unsigned States() const override
        {
            // An empty message line shows nothing.
            unsigned states = ControlNode::States();
            // Takes the bits away although the control itself counts as visible.
            // Reporter::TextChanged reports the same two states when the line becomes empty or
            // stops being so.
            if (m_label.MessageLine() && m_label.Caption().empty())
                states &= ~(Visible | Showing);
            return states;
        }
        Node* LabelFor() const override;

    private:
        TLabel& m_label;
    };

    class EditNode final : public ControlNode {
    public:
        EditNode(Reporter& reporter, TEdit& edit)
            : ControlNode(reporter, edit)
            , m_edit(edit)
        {
        }
        Role GetRole() const override { return Role::Entry; }
        std::string Name() const override
        {
            // The field has no name of its own and borrows the caption of the label beside it, or
            // is nameless if none fits.
            const TLabel* caption = Caption();
            return caption ? caption->Caption() : std::string();
        }
        unsigned States() const override { return ControlNode::States() | Editable | SingleLine; }
        Node* LabelledBy() const override
        {
            TLabel* caption = Caption();
            return caption ? m_reporter.NodeFor(*caption) : nullptr;
        }
        std::string Text() const override { return m_edit.Text(); }
        int Caret() const override { return m_edit.Caret(); }
        void Selection(int& from, int& to) const override
        {
            // The caret end comes first and the anchor second, so from is the larger one when the
            // caret stands to the right of the anchor.
            from = m_edit.Caret();
            to = m_edit.Anchor();
        }
        void Select(int from, int to) override
        {
            // While a modal box is up the selection stays as it was.
            if (Reachable())
                m_edit.Select(from, to);
        }
        void Replace(int from, int to, const std::string& text) override
        {
            // As if typed: the field reports the edit and runs its change handler.
            if (Reachable())
                m_edit.ReplaceAsTyped(from, to, text);
        }

        // The label that names this field.
        TLabel* Caption() const;
        bool IsField(const TEdit& edit) const { return &edit == &m_edit; }

    private:
        TEdit& m_edit;
    };

    class ShapeNode final : public ControlNode {
    public:
        ShapeNode(Reporter& reporter, TShape& shape)
            : ControlNode(reporter, shape)
            , m_shape(shape)
        {
        }
        Role GetRole() const override { return Role::Image; }
        std::string Name() const override
        {
            // The name follows the brush at the moment of asking, for example "White circle". Each
            // shape other than a circle is called a rectangle.
            return ColourName(m_shape.Brush->Color())
                + (m_shape.Shape() == stCircle ? " circle" : " rectangle");
        }

    private:
        TShape& m_shape;
    };

    class ButtonNode final : public ControlNode {
    public:
        ButtonNode(Reporter& reporter, TBitBtn& button)
            : ControlNode(reporter, button)
            , m_button(button)
        {
        }
        Role GetRole() const override { return Role::PushButton; }
        std::string Name() const override { return m_button.PlainCaption(); }
        unsigned States() const override
        {
            return ControlNode::States() | (m_button.IsDefault() ? Default : 0u);
        }
        std::string ActionName() const override { return "click"; }
        char Accelerator() const override { return m_button.Accelerator(); }
        void DoAction() override
        {
            // What a mouse click does.
            if (m_button.CanFocus())
                m_button.Pressed();
        }

    private:
        TBitBtn& m_button;
    };

    // Makes the node for whichever kind of control it is given.
    class NodeMaker final : public TControlVisitor {
    public:
        // Used once per control: the control's Accept calls the Visit for its real type, and the
        // finished node waits in made for NodeFor to take.
        explicit NodeMaker(Reporter& reporter)
            : m_reporter(reporter)
        {
        }
        void Visit(TLabel& label) override { Make<LabelNode>(label); }
        void Visit(TEdit& edit) override { Make<EditNode>(edit); }
        void Visit(TShape& shape) override { Make<ShapeNode>(shape); }
        void Visit(TBitBtn& button) override { Make<ButtonNode>(button); }
        std::unique_ptr<Reporter::OwnedNode> made;

    private:
        // Works for each node class because their constructors all take the reporter and then the
        // control.
        template <class NodeClass, class Control> void Make(Control& control)
        {
            made = std::make_unique<NodeClass>(m_reporter, control);
        }
        Reporter& m_reporter;
    };

    // Finds the label among a field's siblings.
    class LabelFinder final : public TControlVisitor {
    public:
        // For the other kinds of control found stays null, which is how EditNode::Caption tells
        // that a sibling is no label.
        void Visit(TLabel& label) override { found = &label; }
        void Visit(TEdit&) override { }
        void Visit(TShape&) override { }
        void Visit(TBitBtn&) override { }
        TLabel* found = nullptr;
    };

    // A label names the field it sits under (starting at the field's left edge, at most a
    // field's height below it) or the field it ends just left of on the same row.
    bool Captions(const TLabel& label, const TControl& field)
    {
        // A message line may sit near a field, but its text changes and would make a poor name.
        if (!label.Visible() || label.Caption().empty() || label.MessageLine())
            return false;
        int fieldBottom = field.Top() + field.Height();
        // Two pixels of slack on the left edge and at the top. A field at 80,88 of 65x21 ends at
        // 109, so a label at 80,112 qualifies: the left edges agree, and 112 lies between 107 and
        // 130.
        bool below = std::abs(label.Left() - field.Left()) <= 2 && label.Top() >= fieldBottom - 2
            && label.Top() <= fieldBottom + field.Height();
        // Any vertical overlap counts as the same row; the two need not be aligned.
        bool sameRow = label.Top() < fieldBottom && label.Top() + label.Height() > field.Top();
        int gap = field.Left() - (label.Left() + label.Width());
        // The gap may be up to the field's height: for a field 21 high, a label ending 10 pixels
        // before it fits, one ending 30 before it does not. A label reaching into the field has a
        // negative gap and is refused.
        bool leftOf = sameRow && gap >= 0 && gap <= field.Height();
        return below || leftOf;
    }

    TLabel* EditNode::Caption() const
    {
        if (!m_edit.Parent())
            return nullptr;
        // The first label that fits wins, in the order of the window's controls. The finder is
        // made afresh for each sibling, so a label found earlier cannot carry over.
        for (const auto& control : m_edit.Parent()->Controls()) {
            LabelFinder finder;
            control->Accept(finder);
            if (finder.found && Captions(*finder.found, m_edit))
                return finder.found;
        }
        return nullptr;
    }

    Node* LabelNode::LabelFor() const
    {
        if (!m_label.Parent())
            return nullptr;
        // Asks each visible field which label it takes, instead of testing positions again, so
        // that both directions agree. A label that fits two fields, or loses a field to an earlier
        // label, is thus answered correctly.
        for (const auto& control : m_label.Parent()->Controls()) {
            if (!control->Visible())
                continue;
            Node* node = m_reporter.NodeFor(*control);
            // Comparing with this works because NodeFor returns the same node for a control as
            // long as the control lives.
            if (node->GetRole() == Role::Entry && node->LabelledBy() == this)
                return node;
        }
        return nullptr;
    }

} // namespace

// The error box while it shows: the stop icon, the message and the OK button.
class Reporter::BoxNode final : public Node {
    using Part = backend::BoxPeer::Part;

    // One part of the box. It holds a reference to the box it is a member of, so the box node must
    // stay at one address; the reporter keeps it behind a pointer.
    class PartNode final : public Node {
    public:
        PartNode(BoxNode& box, Part part, Role role, std::string name)
            : m_box(box)
            , m_part(part)
            , m_role(role)
            , m_name(std::move(name))
        {
        }
        Role GetRole() const override { return m_role; }
        std::string Name() const override { return m_name; }
        Node* Parent() const override { return &m_box; }
        unsigned States() const override
        {
            unsigned states = Visible | Showing | Enabled;
            // Only the button can take the focus or be pressed; the icon and the message ignore
            // both requests.
            if (m_part == Part::Ok)
                states |= Focusable | Default;
            if (m_box.m_peer.HasFocus(m_part))
                states |= Focused;
            return states;
        }
        Rect Bounds() const override { return ToRect(m_box.m_peer.ScreenBounds(m_part)); }
        // The message gives its words as text as well as name, while the icon and the button have
        // only a name.
        std::string Text() const override { return m_role == Role::Label ? m_name : ""; }
        std::string ActionName() const override { return m_part == Part::Ok ? "click" : ""; }
        void DoAction() override
        {
            if (m_part == Part::Ok)
                m_box.m_peer.PressOk();
        }
        void Focus() override
        {
            if (m_part == Part::Ok)
                m_box.m_peer.FocusOk();
        }
        Part Which() const { return m_part; }

    private:
        BoxNode& m_box;
        Part m_part;
        Role m_role;
        std::string m_name;
    };

public:
    // Copies the caption and message, but keeps a reference to the peer, which must live until
    // BoxClosed. The parts are handed the box while it is still being built and do no more than
    // store it.
    BoxNode(const ErrorBox& box, backend::BoxPeer& peer)
        : m_peer(peer)
        , m_caption(box.caption)
        , m_icon(*this, Part::Icon, Role::Icon, "Error")
        , m_message(*this, Part::Message, Role::Label, box.message)
        , m_ok(*this, Part::Ok, Role::PushButton, "OK")
    {
    }
    Role GetRole() const override { return Role::Alert; }
    std::string Name() const override { return m_caption; }
    Node* Parent() const override { return nullptr; }
    std::vector<Node*> Children() const override
    {
        // The parts are members, so a const method sees them as const, while the interface deals
        // in nodes that can be acted on. The order is icon, message, button.
        return { const_cast<PartNode*>(&m_icon), const_cast<PartNode*>(&m_message),
            const_cast<PartNode*>(&m_ok) };
    }
    unsigned States() const override
    {
        unsigned states = Visible | Showing | Enabled | Modal;
        if (m_peer.Active())
            states |= Active;
        return states;
    }
    Rect Bounds() const override { return ToRect(m_peer.ScreenBounds(Part::Window)); }
    // Null if the keyboard is elsewhere, in which case Reporter::Focus goes on to the windows.
    Node* FocusedPart()
    {
        for (PartNode* part : { &m_icon, &m_message, &m_ok })
            if (m_peer.HasFocus(part->Which()))
                return part;
        return nullptr;
    }
    bool IsActive() const { return m_peer.Active(); }

private:
    backend::BoxPeer& m_peer;
    std::string m_caption;
    PartNode m_icon, m_message, m_ok;
};

namespace {

    // The node kept for `key`, made empty if there is none yet.
    template <class Key>
    std::unique_ptr<Reporter::OwnedNode>& Slot(
        std::vector<std::pair<const Key*, std::unique_ptr<Reporter::OwnedNode>>>& nodes,
        const Key* key)
    {
        // A plain search by address. The result refers into the vector and holds only until the
        // next entry is added, whereas the node behind it stays put when the vector grows.
        for (auto& [known, node] : nodes)
            if (known == key)
                return node;
        return nodes.emplace_back(key, nullptr).second;
    }

} // namespace

// Defined here and not earlier, because destroying the owned nodes needs their complete types.
Reporter::Reporter() = default;
Reporter::~Reporter() = default;

// Null means that nobody listens: the reports then do nothing, but nodes are still made and can be
// asked for.
void Reporter::Connect(Sink* sink) { m_sink = sink; }

Node* Reporter::NodeFor(TControl& control)
{
    // The slot is held while the node is made, which works because the node constructors only
    // store references. One that called NodeFor for another control could grow the vector and
    // leave this reference dangling.
    auto& node = Slot(m_controls, &control);
    if (!node) {
        NodeMaker maker(*this);
        control.Accept(maker);
        node = std::move(maker.made);
    }
    return node.get();
}

Node* Reporter::NodeFor(TContainer& window)
{
    auto& node = Slot(m_windows, &window);
    if (!node)
        node = std::make_unique<WindowNode>(*this, window);
    return node.get();
}

// Lists only windows that already have a node, which they get when first shown. The box comes
// last.
std::vector<Node*> Reporter::Windows()
{
    std::vector<Node*> windows;
    for (auto& [window, node] : m_windows)
        if (window->Showing())
            windows.push_back(node.get());
    if (m_box)
        windows.push_back(m_box.get());
    return windows;
}

Node* Reporter::ActiveWindow()
{
    // The box is asked first. If it is up but not active, one of the windows may still be the
    // answer.
    if (m_box && m_box->IsActive())
        return m_box.get();
    for (auto& [window, node] : m_windows)
        if (window->Showing() && window->Peer().HasKeyboard())
            return node.get();
    return nullptr;
}

Node* Reporter::Focus()
{
    // A focused part of the box goes before any control. Otherwise the first visible, focused
    // control of a showing window is taken, and null means the focus is outside the program's
    // windows.
    if (m_box)
        if (Node* part = m_box->FocusedPart())
            return part;
    for (auto& [window, node] : m_windows)
        if (window->Showing())
            for (const auto& control : window->Controls())
                if (control->Visible() && control->Focused())
                    return NodeFor(*control);
    return nullptr;
}

// --- What the controls report --------------------------------------------------------------

void Reporter::Shown(TControl& control)
{
    // A control made visible in a window that is not on the screen is not reported; the window's
    // own report covers it later.
    if (m_sink && control.Visible() && control.Parent() && control.Parent()->Showing())
        m_sink->Shown(*NodeFor(control));
}

// A hidden control or closed window keeps its node for when it shows again.
void Reporter::Hidden(TControl& control)
{
    if (m_sink)
        m_sink->Gone(*NodeFor(control));
}

void Reporter::Destroyed(TControl& control)
{
    // The list holds bare pointers that HandlerEnded follows, so a control destroyed inside a
    // handler has to leave it first.
    m_written.erase(std::remove(m_written.begin(), m_written.end(), &control), m_written.end());
    // Searches instead of calling NodeFor, which would make a node for a control that is already
    // going away.
    auto at = std::find_if(m_controls.begin(), m_controls.end(),
        [&control](const auto& entry) { return entry.first == &control; });
    if (at == m_controls.end())
        return;
    // The sink is told while the node still exists, since it is handed a reference; only then is
    // the node deleted.
    if (m_sink)
        m_sink->Gone(*at->second);
    m_controls.erase(at);
}

// A window's node is made when it first shows, so that a module loaded later finds it.
void Reporter::Shown(TContainer& window)
{
    Node* node = NodeFor(window);
    if (m_sink)
        m_sink->Shown(*node);
}

void Reporter::Closed(TContainer& window)
{
    if (m_sink)
        m_sink->Gone(*NodeFor(window));
}

void Reporter::Destroyed(TContainer& window)
{
    auto at = std::find_if(m_windows.begin(), m_windows.end(),
        [&window](const auto& entry) { return entry.first == &window; });
    if (at == m_windows.end())
        return;
    // The same order as for a control: report first, then delete.
    if (m_sink)
        m_sink->Gone(*at->second);
    m_windows.erase(at);
}

void Reporter::NameChanged(TControl& control)
{
    if (m_sink && control.Visible())
        m_sink->NameChanged(*NodeFor(control));
}

void Reporter::TextChanged(TControl& control, const std::string& before, TextSpan replaced)
{
    if (!m_sink || !control.Visible())
        return;
    Node* node = NodeFor(control);
    // The node already gives the new text, so the old one has to be passed along with the span
    // that was replaced.
    m_sink->TextChanged(*node, before, { replaced.from, replaced.to });
    // An empty message line shows nothing.
    if (node->GetRole() == Role::MessageLine && before.empty() != node->Text().empty())
        m_sink->StatesChanged(*node, Visible | Showing);
}

void Reporter::CaretMoved(TControl& control, bool selection)
{
    // The flag is passed on unchanged for the sink to interpret.
    if (m_sink && control.Visible())
        m_sink->CaretMoved(*NodeFor(control), selection);
}

void Reporter::BoundsChanged(TControl& control)
{
    if (m_sink && control.Visible())
        m_sink->BoundsChanged(*NodeFor(control));
}

void Reporter::FocusMoved()
{
    if (m_sink)
        m_sink->FocusMoved();
}

void Reporter::Written(TControl& control)
{
    // Notes a control only while a handler runs, and once however often it is written, in the
    // order of first writing. Outside a handler nothing is collected, so a player's own typing
    // alone announces nothing.
    if (m_sink && m_handlers > 0
        && std::find(m_written.begin(), m_written.end(), &control) == m_written.end())
        m_written.push_back(&control);
}

void Reporter::HandlerEnded()
{
    // Handlers can nest, and only the end of the outermost one announces. With two running, the
    // first end brings the count to 1 and returns, leaving the list to grow until the second.
    if (--m_handlers > 0 || m_written.empty())
        return;
    // Emptied before the sink is tested, so that writes do not pile up for a later handler when
    // the sink has gone in the meantime.
    std::vector<TControl*> written = std::exchange(m_written, {});
    if (!m_sink)
        return;
    std::vector<TContainer*> windows;
    // Collects each window once, so that several controls written in one window give one
    // announcement.
    for (TControl* control : written)
        if (TContainer* window = control->Parent();
            window && std::find(windows.begin(), windows.end(), window) == windows.end())
            windows.push_back(window);
    // A window closed by the handler has no news and is passed over.
    for (TContainer* window : windows)
        if (std::string news = window->Showing() ? News(*window, written) : std::string();
            !news.empty())
            m_sink->Announce(*NodeFor(*window), news);
}

// In the game's own words, as a player who sees the window takes it in: the message (what the
// program says), then the fields it filled in, then the rest it drew; what has the keyboard is
// left to the screen reader, which follows the focus itself.
std::string Reporter::News(TContainer& window, const std::vector<TControl*>& written)
{
    // What is worth saying: written during the handler, visible, and without the focus.
    auto shown = [&](const TControl& control) {
        return control.Visible() && !control.Focused()
            && std::find(written.begin(), written.end(), &control) != written.end();
    };
    // Three groups, so that the spoken order does not depend on the order of the controls in the
    // window.
    std::vector<std::string> lines, fields, rest;
    bool any = false;
    for (const auto& control : window.Controls()) {
        if (!control->Visible())
            continue;
        Node* node = NodeFor(*control);
        Role role = node->GetRole();
        if (role == Role::MessageLine) {
            // Said as it stands, written or not: it is the verdict the window shows.
            any = any || shown(*control);
            // An unwritten message is collected too, but is spoken only if something else in the
            // window counts as news.
            if (!node->Text().empty())
                lines.push_back(node->Text());
            continue;
        }
        if (!shown(*control))
            continue;
        any = true;
        if (role == Role::Entry) {
            // A field is read as its name and content, such as "Number of tries 3". A cleared one
            // is read as "empty", so that the change is still heard.
            std::string name = node->Name(), text = node->Text();
            if (text.empty())
                text = "empty";
            fields.push_back(name.empty() ? text : name + " " + text);
        } else {
            // A label's words are its text, while shapes and buttons are told by name, for example
            // "Red circle".
            rest.push_back(role == Role::Label ? node->Text() : node->Name());
        }
    }
    // Without a written, visible control that lacks the focus nothing is said, even if the message
    // line holds text.
    if (!any)
        return {};
    std::string news;
    // A message "Too high", a tries field now at 3 and a circle turned red give "Too high. Number
    // of tries 3. Red circle." A part such as "You won!" keeps its own ending and gets no full
    // stop.
    for (const auto* group : { &lines, &fields, &rest })
        for (const std::string& part : *group) {
            // Skipped before the space is added, so that an empty label leaves no gap.
            if (part.empty())
                continue;
            if (!news.empty())
                news += ' ';
            news += part;
            // A sentence of its own, unless it ends like one already.
            if (part.find_last_of(".!?") != part.size() - 1)
                news += '.';
        }
    return news;
}

void Reporter::BoxShown(const ErrorBox& box, backend::BoxPeer& peer)
{
    // Made even when nobody listens, so that a sink connected while the box is up finds it.
    m_box = std::make_unique<BoxNode>(box, peer);
    if (!m_sink)
        return;
    // The box is announced before the focus, so that the sink knows the window when it asks where
    // the focus went.
    m_sink->Shown(*m_box);
    m_sink->FocusMoved();
}

void Reporter::BoxClosed()
{
    // Taken out of the member first, so that a sink asking for the windows or the focus during
    // these calls no longer meets the box. The local pointer keeps the node alive until Gone has
    // been delivered.
    std::unique_ptr<BoxNode> box = std::move(m_box);
    if (!m_sink)
        return;
    if (box)
        m_sink->Gone(*box);
    m_sink->FocusMoved();
}

} // namespace accessibility
