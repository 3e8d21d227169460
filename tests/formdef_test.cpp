// The stored window definition reader.
#include "components/exceptions.h"
#include "components/formdef.h"

#include <gtest/gtest.h>

namespace {

TEST(FormDefinition, ReadsObjectsPropertiesAndValues)
{
    FormObject form = ParseFormDefinition(R"(# a comment
TForm1 Form1 {
    Caption: "Say \"hi\" \\ bye"  Left: -5
    Font.Style: [fsBold, fsItalic]
    Font.Height: 11
    TEdit facit {
        Visible: false
        OnChange: facitChange
    }
    TLabel empty { }
})");
    EXPECT_EQ(form.className, "TForm1");
    EXPECT_EQ(form.name, "Form1");
    ASSERT_EQ(form.properties.size(), 4u);
    EXPECT_EQ(form.properties[0].name, "Caption");
    EXPECT_EQ(form.properties[0].value.text, "Say \"hi\" \\ bye");
    EXPECT_EQ(form.properties[1].value.number, -5);
    EXPECT_EQ(form.properties[1].line, 3);
    EXPECT_EQ(form.properties[2].name, "Font.Style");
    EXPECT_EQ(form.properties[2].value.items, (std::vector<std::string> { "fsBold", "fsItalic" }));
    ASSERT_EQ(form.children.size(), 2u);
    EXPECT_EQ(form.children[0].line, 6);
    EXPECT_EQ(form.children[0].properties[1].value.kind, FormValue::Identifier);
    EXPECT_EQ(form.children[0].properties[1].value.text, "facitChange");
    EXPECT_TRUE(form.children[1].properties.empty());
}

TEST(FormDefinition, FaultsNameTheirLine)
{
    struct Row {
        const char* text;
        const char* message;
    };
    for (const Row& r : {
             Row { "", "line 1: expected a class name" },
             Row { "TForm1 {", "line 1: expected an object name" },
             Row { "TForm1 Form1 {\n  Caption: \"open\n}", "line 2: unterminated string" },
             Row { "TForm1 Form1 {\n\n  Left 5\n}", "line 3: expected an object name" },
             Row { "TForm1 Form1 {\n  Left: 99999999999\n}", "line 2: number out of range" },
             Row { "TForm1 Form1 {\n  Left: \n}", "line 3: expected a value" },
             Row { "TForm1 Form1 {\n  TEdit e {\n", "line 2: object e has no closing }" },
             Row {
                 "TForm1 Form1 { } extra", "line 1: unexpected text after the window's closing }" },
             Row { "TForm1 Form1 { S: [a b] }", "line 1: expected ','" },
             Row { "TForm1 Form1 { S: \"\\n\" }", "line 1: unknown escape in string" },
         }) {
        SCOPED_TRACE(r.text);
        try {
            ParseFormDefinition(r.text);
            ADD_FAILURE() << "accepted";
        } catch (const EFormError& e) {
            EXPECT_EQ(e.Message(), r.message);
        }
    }
}

TEST(FormDefinition, DeepNestingIsAFaultNotACrash)
{
    std::string text;
    for (int i = 0; i < 10000; ++i)
        text += "T t {\n";
    EXPECT_THROW(ParseFormDefinition(text), EFormError);
}

} // namespace
