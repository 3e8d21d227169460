// Builds a form from its stored definition: controls, properties, members and handlers.
#include "backends/x11/fonts.h"
#include "backends/x11/form_window.h"
#include "platform/application.h"
#include "platform/bitbtn.h"
#include "platform/edit.h"
#include "platform/exceptions.h"
#include "platform/form.h"
#include "platform/formdef.h"
#include "platform/label.h"
#include "platform/resources.h"
#include "platform/shape.h"

#include <FL/Fl_Box.H>

#include <cctype>
#include <cmath>

// The outer size in a definition includes the classic frame: a 4-pixel sizing border on
// each side and a 19-pixel caption. The client area is what the toolkit's window covers.
constexpr int kFrameWidth = 2 * 4;
constexpr int kFrameHeight = 2 * 4 + 19;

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
        m_form.m_name = definition.name;
        for (const FormProperty& property : definition.properties)
            m_form.SetProperty(property);
        if (!m_form.m_onCreateHandler.empty())
            m_form.m_onCreate = FindHandler(m_form.m_onCreateHandler, m_form.m_onCreateLine);

        // A failure must still end the group, or the next window would be built into this one.
        m_form.m_window->begin();
        try {
            for (const FormObject& child : definition.children)
                AddControl(child);
        } catch (...) {
            m_form.m_window->end();
            throw;
        }
        m_form.m_window->end();

        for (const auto& slot : m_binder.m_controls)
            if (!m_form.FindControl(slot.name))
                ThrowFormError(
                    definition.line, "the definition has no control for member " + slot.name);
    }

private:
    void AddControl(const FormObject& object)
    {
        if (!object.children.empty())
            ThrowFormError(object.children.front().line, object.name + " cannot contain controls");
        if (m_form.FindControl(object.name))
            ThrowFormError(object.line, "a second control named " + object.name);
        std::unique_ptr<TControl> control = Create(object);
        control->Attach(&m_form, object.name);
        TControl* raw = control.get();
        m_form.m_controls.push_back(std::move(control));
        for (const FormProperty& property : object.properties) {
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

void TForm::SetProperty(const FormProperty& property)
{
    FormWindow& window = *m_window;
    const std::string& name = property.name;
    if (name == "Caption") {
        m_caption = StringValue(property);
        window.copy_label(m_caption.c_str());
    } else if (name == "Left") {
        window.position(NumberValue(property), window.y());
    } else if (name == "Top") {
        window.position(window.x(), NumberValue(property));
    } else if (name == "Width") {
        window.size(std::max(1, NumberValue(property) - kFrameWidth), window.h());
    } else if (name == "Height") {
        window.size(window.w(), std::max(1, NumberValue(property) - kFrameHeight));
    } else if (name == "Color") {
        m_color = ColorValue(property);
        window.color(ToolkitColor(m_color));
    } else if (name == "BorderStyle") {
        const std::string& style = IdentValue(property);
        if (style != "bsSizeable" && style != "bsSingle")
            ThrowFormError(property.line, "unknown border style " + style);
        m_sizeable = style == "bsSizeable";
    } else if (name == "PixelsPerInch") {
        m_designedPixelsPerInch = NumberValue(property);
        if (m_designedPixelsPerInch <= 0)
            ThrowFormError(property.line, "PixelsPerInch must be positive");
    } else if (name == "TextHeight") {
        m_designedTextHeight = NumberValue(property);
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

    for (const auto& control : m_controls)
        control->Loaded();
    ApplyScreenScaling();
    if (m_sizeable) {
        // Controls keep their places when the window grows: the only resizable part is an
        // empty box in the bottom right corner.
        auto* corner = new Fl_Box(m_window->w(), m_window->h(), 0, 0);
        m_window->add(corner);
        m_window->resizable(corner);
        m_window->size_range(FormWindow::kMinimumWidth, FormWindow::kMinimumHeight);
    }
    if (m_onCreate)
        Application->Dispatch([this] { m_onCreate(this); });
}

// A screen with more pixels per inch gets a larger window font; when text then measures
// taller than designed, every control grows in proportion, and so does the window, so
// that nothing is cut off.
void TForm::ApplyScreenScaling()
{
    m_font = FontForScreen(m_font, m_designedPixelsPerInch);
    int measured = TextHeight(m_font);
    if (measured == m_designedTextHeight)
        return;
    double ratio = double(measured) / m_designedTextHeight;
    for (const auto& control : m_controls)
        control->ScaleBy(ratio);
    // The controls are scaled one by one; only the window itself grows here.
    m_window->resizable(nullptr);
    m_window->size(static_cast<int>(std::lround(m_window->w() * ratio)),
        static_cast<int>(std::lround(m_window->h() * ratio)));
    m_window->init_sizes();
}
