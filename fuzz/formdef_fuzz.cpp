// The window definition reader on any bytes: a definition, or an error that names a line of the
// text. What it reads must read back the same once written out again.
#include "components/exceptions.h"
#include "components/formdef.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

[[noreturn]] void Fault(const std::string& what)
{
    std::fprintf(stderr, "%s\n", what.c_str());
    std::abort();
}

// Writes a definition back as text, one property or object a line.
void Write(const FormObject& object, std::string& out)
{
    out += object.className + " " + object.name + " {\n";
    for (const FormProperty& property : object.properties) {
        out += property.name + ": ";
        const FormValue& value = property.value;
        switch (value.kind) {
        case FormValue::Number:
            out += std::to_string(value.number);
            break;
        case FormValue::Identifier:
            out += value.text;
            break;
        case FormValue::String:
            out += '"';
            for (char c : value.text) {
                if (c == '"' || c == '\\')
                    out += '\\';
                out += c;
            }
            out += '"';
            break;
        case FormValue::Set:
            out += '[';
            for (size_t i = 0; i < value.items.size(); ++i)
                out += (i ? ", " : "") + value.items[i];
            out += ']';
            break;
        }
        out += '\n';
    }
    for (const FormObject& child : object.children)
        Write(child, out);
    out += "}\n";
}

// Equal apart from line numbers, which the rewrite changes.
bool SameContent(const FormObject& a, const FormObject& b)
{
    auto sameProperty = [](const FormProperty& p, const FormProperty& q) {
        return p.name == q.name && p.value.kind == q.value.kind && p.value.number == q.value.number
            && p.value.text == q.value.text && p.value.items == q.value.items;
    };
    return a.className == b.className && a.name == b.name
        && std::equal(a.properties.begin(), a.properties.end(), b.properties.begin(),
            b.properties.end(), sameProperty)
        && std::equal(a.children.begin(), a.children.end(), b.children.begin(), b.children.end(),
            SameContent);
}

// Lines are counted from 1, and every line ending opens one more.
void CheckLines(const FormObject& object, int lines)
{
    if (object.line < 1 || object.line > lines)
        Fault("object " + object.name + " on line " + std::to_string(object.line));
    for (const FormProperty& property : object.properties)
        if (property.line < object.line || property.line > lines)
            Fault("property " + property.name + " on line " + std::to_string(property.line));
    for (const FormObject& child : object.children)
        CheckLines(child, lines);
}

// "line N: what", with N a line of the text.
void CheckErrorMessage(const std::string& message, int lines)
{
    const std::string prefix = "line ";
    size_t end = prefix.size();
    while (end < message.size() && message[end] >= '0' && message[end] <= '9')
        ++end;
    const std::string number = message.substr(prefix.size(), end - prefix.size());
    bool wellFormed = message.compare(0, prefix.size(), prefix) == 0 && !number.empty()
        && number.size() < 10 && number[0] != '0' && message.compare(end, 2, ": ") == 0
        && message.size() > end + 2;
    if (!wellFormed || std::stoi(number) > lines)
        Fault(
            "error message \"" + message + "\" for a text of " + std::to_string(lines) + " lines");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const int lines = 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    FormObject object;
    try {
        object = ParseFormDefinition(text);
    } catch (const EFormError& error) {
        CheckErrorMessage(error.Message(), lines);
        return 0;
    }
    CheckLines(object, lines);

    std::string rewritten;
    Write(object, rewritten);
    try {
        if (!SameContent(ParseFormDefinition(rewritten), object))
            Fault("reads back differently:\n" + rewritten);
    } catch (const EFormError& error) {
        Fault("cannot read back (" + error.Message() + "):\n" + rewritten);
    }
    return 0;
}
