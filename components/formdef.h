// Reader of stored window definitions: a small text format of nested objects and their properties.
//
//   TForm1 Form1 {
//       Caption: "Quillark v1.01"
//       Left: 248  Top: 173
//       Font.Style: [fsBold]
//       TEdit facit { Visible: false  OnChange: facitChange }
//   }
//
// Values are whole numbers, "strings" (with \" and \\ escapes), identifiers, or [sets].
// A # starts a comment that runs to the end of the line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct FormValue {
    enum Kind { Number, String, Identifier, Set };
    Kind kind = Number;
    long long number = 0;
    std::string text; // String and Identifier
    std::vector<std::string> items; // Set
};

struct FormProperty {
    std::string name; // dotted for nested properties: "Font.Height"
    FormValue value;
    int line = 0;
};

struct FormObject {
    std::string className;
    std::string name;
    int line = 0;
    std::vector<FormProperty> properties;
    std::vector<FormObject> children;
};

// Throws EFormError with the line of the first fault.
FormObject ParseFormDefinition(std::string_view text);

// "line N: what" — the message format of every definition error.
[[noreturn]] void ThrowFormError(int line, const std::string& what);
