// The layer's windows, controls and error box as nodes for the accessibility module.
#include "platform/access_nodes.h"

#include "backends/x11/form_window.h"
#include "platform/application.h"
#include "platform/bitbtn.h"
#include "platform/edit.h"
#include "platform/form.h"
#include "platform/label.h"
#include "platform/shape.h"

#include <FL/Fl.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Window.H>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unordered_map>

namespace accessibility {

namespace {

    using accessibility::Node;
    using accessibility::Rect;
    using accessibility::Role;

    bool HasFocus(const Fl_Widget* widget) { return Fl::focus() == widget; }

    // Whether the keyboard is in this top-level window now.
    bool IsActive(const Fl_Window* window)
    {
        return Fl::focus() && Fl::focus()->top_window() == window;
    }

    Rect ScreenBounds(const Fl_Widget* widget)
    {
        Fl_Window* top = widget->top_window();
        if (!top || top == widget)
            return { widget->x(), widget->y(), widget->w(), widget->h() };
        return { top->x() + widget->x(), top->y() + widget->y(), widget->w(), widget->h() };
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
        for (const auto& [known, name] : names)
            if (known == colour)
                return name;
        char hex[16];
        std::snprintf(hex, sizeof hex, "#%02x%02x%02x", colour.r, colour.g, colour.b);
        return std::string("Colour ") + hex;
    }

    // A label names the field it sits under (starting at the field's left edge, at most a
    // field's height below it) or the field it ends just left of on the same row.
    bool Captions(const TLabel& label, const TEdit& edit)
    {
        if (!label.Visible() || label.Caption().empty() || label.MessageLine())
            return false;
        int fieldBottom = edit.Top() + edit.Height();
        bool below = std::abs(label.Left() - edit.Left()) <= 2 && label.Top() >= fieldBottom - 2
            && label.Top() <= fieldBottom + edit.Height();
        bool sameRow = label.Top() < fieldBottom && label.Top() + label.Height() > edit.Top();
        int gap = edit.Left() - (label.Left() + label.Width());
        bool leftOf = sameRow && gap >= 0 && gap <= edit.Height();
        return below || leftOf;
    }

    TLabel* CaptionOf(const TEdit& edit)
    {
        if (!edit.Parent())
            return nullptr;
        for (const auto& control : edit.Parent()->Controls())
            if (auto* label = dynamic_cast<TLabel*>(control.get()); label && Captions(*label, edit))
                return label;
        return nullptr;
    }

    TEdit* CaptionedBy(const TLabel& label)
    {
        if (!label.Parent())
            return nullptr;
        for (const auto& control : label.Parent()->Controls())
            if (auto* edit = dynamic_cast<TEdit*>(control.get());
                edit && edit->Visible() && CaptionOf(*edit) == &label)
                return edit;
        return nullptr;
    }

    class FormNode final : public Node {
    public:
        explicit FormNode(TForm& form)
            : m_form(form)
        {
        }
        Role GetRole() const override { return Role::Frame; }
        std::string Name() const override { return m_form.Caption(); }
        Node* Parent() const override { return nullptr; }
        std::vector<Node*> Children() const override
        {
            std::vector<Node*> children;
            for (const auto& control : m_form.Controls())
                if (control->Visible())
                    children.push_back(NodeFor(*control));
            return children;
        }
        unsigned States() const override
        {
            unsigned states = accessibility::Enabled;
            if (m_form.Showing())
                states |= accessibility::Visible | accessibility::Showing;
            if (IsActive(m_form.Window()))
                states |= accessibility::Active;
            if (m_form.Window()->resizable())
                states |= accessibility::Resizable;
            return states;
        }
        Rect Bounds() const override { return ScreenBounds(m_form.Window()); }

    private:
        TForm& m_form;
    };

    class ControlNode final : public Node {
    public:
        explicit ControlNode(TControl& control)
            : m_control(control)
        {
        }

        Role GetRole() const override
        {
            if (Edit())
                return Role::Entry;
            if (Button())
                return Role::PushButton;
            if (dynamic_cast<TShape*>(&m_control))
                return Role::Image;
            return Label() && Label()->MessageLine() ? Role::MessageLine : Role::Label;
        }

        std::string Name() const override
        {
            if (const TLabel* label = Label())
                return label->Caption();
            if (const TBitBtn* button = Button())
                return button->PlainCaption();
            if (auto* shape = dynamic_cast<const TShape*>(&m_control)) {
                return ColourName(shape->Brush->Color())
                    + (shape->Shape() == stCircle ? " circle" : " rectangle");
            }
            if (const TEdit* edit = Edit()) {
                const TLabel* caption = CaptionOf(*edit);
                return caption ? caption->Caption() : std::string();
            }
            return {};
        }

        Node* Parent() const override
        {
            return m_control.Parent() ? NodeFor(*m_control.Parent()) : nullptr;
        }

        unsigned States() const override
        {
            unsigned states = 0;
            const Fl_Widget* widget = m_control.Widget();
            if (m_control.Visible())
                states |= accessibility::Visible;
            if (m_control.Visible() && m_control.Parent() && m_control.Parent()->Showing())
                states |= accessibility::Showing;
            if (widget->active_r())
                states |= accessibility::Enabled;
            if (m_control.CanFocus())
                states |= accessibility::Focusable;
            if (HasFocus(widget))
                states |= accessibility::Focused;
            if (Edit() && widget->active_r())
                states |= accessibility::Editable | accessibility::SingleLine;
            if (Button() && Button()->Default())
                states |= accessibility::Default;
            return states;
        }

        Rect Bounds() const override { return ScreenBounds(m_control.Widget()); }

        Node* LabelledBy() const override
        {
            TLabel* caption = Edit() ? CaptionOf(*Edit()) : nullptr;
            return caption ? NodeFor(*caption) : nullptr;
        }

        Node* LabelFor() const override
        {
            TEdit* field = Label() ? CaptionedBy(*Label()) : nullptr;
            return field ? NodeFor(*field) : nullptr;
        }

        std::string Text() const override
        {
            if (const TEdit* edit = Edit())
                return edit->Text();
            if (const TLabel* label = Label())
                return label->Caption();
            return {};
        }

        int Caret() const override { return Input() ? Input()->position() : 0; }

        void Selection(int& from, int& to) const override
        {
            from = to = Caret();
            if (Input())
                to = Input()->mark();
        }

        void Select(int from, int to) override
        {
            if (Fl_Input* input = Input(); input && Reachable()) {
                input->position(to, from);
                CaretMoved(m_control, true);
            }
        }

        void Replace(int from, int to, const std::string& text) override
        {
            // As if typed: the field reports the edit and runs its change handler.
            if (Fl_Input* input = Input(); input && input->active_r() && Reachable()) {
                bool selected = input->position() != input->mark();
                input->replace(from, to, text.data(), static_cast<int>(text.size()));
                CaretMoved(m_control, selected);
            }
        }

        std::string ActionName() const override { return Button() ? "click" : ""; }

        std::string KeyBinding() const override
        {
            char letter = Button() ? Button()->Accelerator() : 0;
            if (!letter)
                return {};
            return std::string("<Alt>") + static_cast<char>(std::tolower(letter));
        }

        void DoAction() override
        {
            // What a mouse click does.
            if (TBitBtn* button = Button(); button && button->CanFocus() && Reachable())
                Application->Dispatch([button] { button->Click(); });
        }

        void Focus() override
        {
            if (m_control.CanFocus() && Reachable())
                m_control.Widget()->take_focus();
        }

    private:
        // A modal box disables every other window, for clients as for the mouse.
        bool Reachable() const
        {
            return !Fl::modal() || Fl::modal() == m_control.Widget()->top_window();
        }

        TEdit* Edit() const { return dynamic_cast<TEdit*>(&m_control); }
        TLabel* Label() const { return dynamic_cast<TLabel*>(&m_control); }
        TBitBtn* Button() const { return dynamic_cast<TBitBtn*>(&m_control); }
        Fl_Input* Input() const
        {
            return Edit() ? static_cast<Fl_Input*>(m_control.Widget()) : nullptr;
        }

        TControl& m_control;
    };

    class BoxNode;

    // The stop icon, the message and the OK button.
    class BoxPartNode final : public Node {
    public:
        BoxPartNode(BoxNode& box, Fl_Widget* widget, Role role, std::string name)
            : m_box(box)
            , m_widget(widget)
            , m_role(role)
            , m_name(std::move(name))
        {
        }
        Role GetRole() const override { return m_role; }
        std::string Name() const override { return m_name; }
        Node* Parent() const override;
        unsigned States() const override
        {
            unsigned states
                = accessibility::Visible | accessibility::Showing | accessibility::Enabled;
            if (m_role == Role::PushButton)
                states |= accessibility::Focusable | accessibility::Default;
            if (HasFocus(m_widget))
                states |= accessibility::Focused;
            return states;
        }
        Rect Bounds() const override { return ScreenBounds(m_widget); }
        bool Holds(const Fl_Widget* widget) const { return widget == m_widget; }
        std::string Text() const override { return m_role == Role::Label ? m_name : ""; }
        std::string ActionName() const override
        {
            return m_role == Role::PushButton ? "click" : "";
        }
        void DoAction() override
        {
            if (m_role == Role::PushButton)
                m_widget->do_callback();
        }
        void Focus() override
        {
            if (m_role == Role::PushButton)
                m_widget->take_focus();
        }

    private:
        BoxNode& m_box;
        Fl_Widget* m_widget;
        Role m_role;
        std::string m_name;
    };

    class BoxNode final : public Node {
    public:
        explicit BoxNode(const ErrorBoxView& view)
            : m_window(view.window)
            , m_caption(*view.caption)
            , m_icon(*this, view.icon, Role::Icon, "Error")
            , m_message(*this, view.message, Role::Label, *view.text)
            , m_ok(*this, view.ok, Role::PushButton, "OK")
        {
        }
        Role GetRole() const override { return Role::Alert; }
        std::string Name() const override { return m_caption; }
        Node* Parent() const override { return nullptr; }
        std::vector<Node*> Children() const override
        {
            return { const_cast<BoxPartNode*>(&m_icon), const_cast<BoxPartNode*>(&m_message),
                const_cast<BoxPartNode*>(&m_ok) };
        }
        unsigned States() const override
        {
            unsigned states = accessibility::Visible | accessibility::Showing
                | accessibility::Enabled | accessibility::Modal;
            if (IsActive(m_window))
                states |= accessibility::Active;
            return states;
        }
        Rect Bounds() const override { return ScreenBounds(m_window); }

        Fl_Window* Window() const { return m_window; }
        Node* PartFor(const Fl_Widget* widget)
        {
            for (BoxPartNode* part : { &m_icon, &m_message, &m_ok })
                if (part->Holds(widget))
                    return part;
            return widget == m_window ? this : nullptr;
        }

    private:
        Fl_Window* m_window;
        std::string m_caption;
        BoxPartNode m_icon, m_message, m_ok;
    };

    Node* BoxPartNode::Parent() const { return &m_box; }

    std::unordered_map<const TControl*, std::unique_ptr<ControlNode>> g_controls;
    std::unordered_map<const TForm*, std::unique_ptr<FormNode>> g_forms;
    std::unique_ptr<BoxNode> g_box;

} // namespace

Node* NodeFor(TControl& control)
{
    auto& node = g_controls[&control];
    if (!node)
        node = std::make_unique<ControlNode>(control);
    return node.get();
}

Node* NodeFor(TForm& form)
{
    auto& node = g_forms[&form];
    if (!node)
        node = std::make_unique<FormNode>(form);
    return node.get();
}

Node* FindNode(const TControl& control)
{
    auto at = g_controls.find(&control);
    return at == g_controls.end() ? nullptr : at->second.get();
}

Node* FindNode(const TForm& form)
{
    auto at = g_forms.find(&form);
    return at == g_forms.end() ? nullptr : at->second.get();
}

Node* NodeForWidget(Fl_Widget* widget)
{
    if (!widget)
        return nullptr;
    if (g_box)
        if (Node* part = g_box->PartFor(widget))
            return part;
    auto* window = dynamic_cast<FormWindow*>(widget->top_window());
    if (!window)
        return nullptr;
    TForm& form = window->Form();
    if (widget == window)
        return NodeFor(form);
    for (const auto& control : form.Controls())
        if (control->Widget() == widget)
            return control->Visible() ? NodeFor(*control) : nullptr;
    return nullptr;
}

std::vector<Node*> WindowNodes()
{
    std::vector<Node*> windows;
    for (Fl_Window* window = Fl::first_window(); window; window = Fl::next_window(window))
        if (auto* form = dynamic_cast<FormWindow*>(window); form && form->Form().Showing())
            windows.insert(windows.begin(), NodeFor(form->Form()));
    if (g_box)
        windows.push_back(g_box.get());
    return windows;
}

Node* OpenBox(const ErrorBoxView& view)
{
    g_box = std::make_unique<BoxNode>(view);
    return g_box.get();
}

Node* ShownBox() { return g_box.get(); }
void CloseBox() { g_box.reset(); }

void DropNode(const TControl& control) { g_controls.erase(&control); }
void DropNode(const TForm& form) { g_forms.erase(&form); }

} // namespace accessibility
