// Builds a form from its stored definition: controls, properties, members and handlers.
#include "components/bitbtn.h"
#include "components/design.h"
#include "components/edit.h"
#include "components/exceptions.h"
#include "components/form.h"
#include "components/formdef.h"
#include "components/label.h"
#include "components/resources.h"
#include "components/runtime.h"
#include "components/shape.h"

#include <cctype>
#include <cmath>

// Turns the stored text of a form's definition into a live form. TForm::Load finds the text under
// the upper-cased class name, has it parsed, and passes the tree to FormLoader, which sets the
// form's own properties before it creates the controls. Each control is created, attached, given
// its properties and events, then bound to the member of the same name. Only after that do the
// controls get Loaded, the screen scaling and the OnCreate handler, in that order. The first fault
// throws an EFormError and ends the load.
class FormLoader {
public:
    FormLoader(TForm& form, TFormBinder& binder)
        : m_form(form)
        , m_binder(binder)
    {
    }

    void Load(const FormObject& definition)
    {
        if (definition.className != m_form.ClassName())
            ThrowFormError(definition.line,
                "definition is of class " + definition.className + ", expected "
                    + std::string(m_form.ClassName()));
        // Properties go to the form in the order written, and a name that occurs twice is applied
        // twice, so the last value stands.
        m_form.m_name = definition.name;
        for (const FormProperty& property : definition.properties)
            m_form.SetProperty(property);
        // The form's SetProperty has no access to the binder, so it only stores the handler's name
        // and line. The lookup happens here, and an unknown handler is still reported at the line
        // of the OnCreate property.
        if (!m_form.m_onCreateHandler.empty())
            m_form.m_onCreate = FindHandler(m_form.m_onCreateHandler, m_form.m_onCreateLine);

        for (const FormObject& child : definition.children)
            AddControl(child);

        // Bind makes sure that every control has a member; this loop checks the other direction,
        // so no declared member is left without a control.
        for (const auto& slot : m_binder.m_controls)
            if (!m_form.FindControl(slot.name))
                ThrowFormError(
                    definition.line, "the definition has no control for member " + slot.name);
    }

private:
    void AddControl(const FormObject& object)
    {
        // Nesting stops at one level: the parser accepts deeper trees, but only the form itself
        // may hold controls.
        if (!object.children.empty())
            ThrowFormError(object.children.front().line, object.name + " cannot contain controls");
        // Names must be unique because members are matched by name. The check runs before the new
        // control joins the list, or it would find itself.
        if (m_form.FindControl(object.name))
            ThrowFormError(object.line, "a second control named " + object.name);
        std::unique_ptr<TControl> control = Create(object);
        control->Attach(m_form, object.name);
        // The form takes ownership on the next line and leaves the unique_ptr empty. The control
        // itself does not move, so this pointer stays good even when the vector grows.
        TControl* raw = control.get();
        m_form.m_controls.push_back(std::move(control));
        for (const FormProperty& property : object.properties) {
            // The prefix alone decides: a name that starts with "On" is looked up as an event and
            // never reaches SetProperty, so no ordinary property of a control may start that way.
            if (property.name.starts_with("On")) {
                if (!raw->SetEvent(property.name, FindHandler(IdentValue(property), property.line)))
                    ThrowFormError(
                        property.line, object.className + " has no event " + property.name);
            } else if (!raw->SetProperty(property)) {
                ThrowFormError(
                    property.line, object.className + " has no property " + property.name);
            }
        }
        Bind(raw, object);
    }

    // Class names match exactly, case included. A new kind of control needs a branch here before a
    // definition can use it.
    std::unique_ptr<TControl> Create(const FormObject& object)
    {
        if (object.className == "TLabel")
            return std::make_unique<TLabel>();
        if (object.className == "TEdit")
            return std::make_unique<TEdit>();
        if (object.className == "TShape")
            return std::make_unique<TShape>();
        if (object.className == "TBitBtn")
            return std::make_unique<TBitBtn>();
        ThrowFormError(object.line, "unknown control class " + object.className);
    }

    // Ties the control to the first slot of its name. The slot's bind answers false when the
    // control is of another type than the member, which is reported apart from a missing member.
    void Bind(TControl* control, const FormObject& object)
    {
        for (const auto& slot : m_binder.m_controls) {
            if (slot.name != object.name)
                continue;
            if (!slot.bind(control))
                ThrowFormError(
                    object.line, "member " + object.name + " is not a " + object.className);
            return;
        }
        ThrowFormError(
            object.line, std::string(m_form.ClassName()) + " has no member " + object.name);
    }

    // Returns a copy of the handler, so the result does not depend on the binder, which lives only
    // while the form loads.
    TNotifyEvent FindHandler(const std::string& name, int line)
    {
        for (const auto& handler : m_binder.m_handlers)
            if (handler.name == name)
                return handler.handler;
        ThrowFormError(line, std::string(m_form.ClassName()) + " has no handler " + name);
    }

    TForm& m_form;
    TFormBinder& m_binder;
};

// Handles the form's own properties and sends most changes straight to the peer. Names it does not
// know are offered to the font, and only when that refuses them too is the line reported.
void TForm::SetProperty(const FormProperty& property)
{
    const std::string& name = property.name;
    if (name == "Caption") {
        m_caption = StringValue(property);
        m_peer->SetCaption(m_caption);
    } else if (name == "Left" || name == "Top") {
        (name == "Left" ? m_left : m_top) = NumberValue(property);
        // The peer takes both coordinates at once, so with Left: 248 followed by Top: 173 the
        // first call still carries the old top and the second sends 248, 173.
        m_peer->SetPosition(m_left, m_top);
    } else if (name == "Width") {
        // The definition gives the outer size while the form keeps the client size, so the frame
        // is taken off. A Width no larger than the frame gives 1, never zero or less.
        m_clientWidth = std::max(1, NumberValue(property) - design::kFrameWidth);
        m_peer->SetClientSize(m_clientWidth, m_clientHeight);
    } else if (name == "Height") {
        m_clientHeight = std::max(1, NumberValue(property) - design::kFrameHeight);
        m_peer->SetClientSize(m_clientWidth, m_clientHeight);
    } else if (name == "Color") {
        m_color = ColorValue(property);
        m_peer->SetColor(m_color);
    } else if (name == "BorderStyle") {
        const std::string& style = IdentValue(property);
        if (style != "bsSizeable" && style != "bsSingle")
            ThrowFormError(property.line, "unknown border style " + style);
        // Only noted here; Load passes it to the peer once the window has its final size.
        m_sizeable = style == "bsSizeable";
    } else if (name == "PixelsPerInch") {
        m_designedPixelsPerInch = NumberValue(property);
        if (m_designedPixelsPerInch <= 0)
            ThrowFormError(property.line, "PixelsPerInch must be positive");
    } else if (name == "TextHeight") {
        m_designedTextHeight = NumberValue(property);
        // ApplyScreenScaling divides by this height, so zero must not get through.
        if (m_designedTextHeight <= 0)
            ThrowFormError(property.line, "TextHeight must be positive");
    } else if (name == "OnCreate") {
        m_onCreateHandler = IdentValue(property);
        m_onCreateLine = property.line;
    } else if (!ApplyFontProperty(m_font, property)) {
        ThrowFormError(property.line, std::string(ClassName()) + " has no property " + name);
    }
}

void TForm::Load()
{
    // Resources are looked up in capitals: class TForm1 is found as TFORM1.
    std::string resource(ClassName());
    for (char& c : resource)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::optional<std::string_view> text = FindResource(resource);
    if (!text)
        throw EFormError("no window definition named " + resource);
    try {
        TFormBinder binder;
        BindMembers(binder);
        FormLoader(*this, binder).Load(ParseFormDefinition(*text));
    } catch (const EFormError& error) {
        throw EFormError(resource + ", " + error.Message());
    }

    // Waits until the whole form is built, and comes before scaling: a label fits itself to its
    // caption here, and ScaleBy then starts from that size.
    for (const auto& control : m_controls)
        control->Loaded();
    ApplyScreenScaling();
    m_peer->SetSizeable(m_sizeable, design::kMinimumClientWidth, design::kMinimumClientHeight);
    m_peer->SetTaskbarName(runtime::Title());
    // Runs last, so the handler finds its members bound and the controls at their final size.
    if (m_onCreate)
        runtime::Dispatch([this] { m_onCreate(this); });
}

// A screen with more pixels per inch gets a larger window font; when text then measures
// taller than designed, every control grows in proportion, and so does the window, so
// that nothing is cut off.
void TForm::ApplyScreenScaling()
{
    backend::Platform& platform = runtime::Platform();
    // The font is replaced before anything is measured, because the ratio compares the text height
    // of the new font with the designed one.
    m_font = FontForScreen(m_font, m_designedPixelsPerInch, platform.ScreenDpi());
    int measured = platform.TextHeight(m_font);
    if (measured == m_designedTextHeight)
        return;
    // Designed for 13 and measured at 16, the ratio is about 1.23, and a client width of 300
    // becomes 369. Text that measures smaller gives a ratio below 1 and shrinks the form.
    double ratio = double(measured) / m_designedTextHeight;
    for (const auto& control : m_controls)
        control->ScaleBy(ratio);
    // The controls are scaled one by one; only the window itself grows here.
    m_clientWidth = static_cast<int>(std::lround(m_clientWidth * ratio));
    m_clientHeight = static_cast<int>(std::lround(m_clientHeight * ratio));
    m_peer->SetClientSize(m_clientWidth, m_clientHeight);
}
