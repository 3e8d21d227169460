// Reader of stored window definitions.
#include "components/formdef.h"

#include "components/exceptions.h"

#include <cctype>
#include <limits>

// Parses a window definition in one pass by recursive descent, with one method for each construct
// of the format. The methods share a position and a line number that only move forward, and each
// leaves the position just behind what it read. Document reads the single root, Object calls
// itself for nested objects, and Value picks its form from the first character. Faults end in
// ThrowFormError, so there is no recovery and no partial result.
void ThrowFormError(int line, const std::string& what)
{
    throw EFormError("line " + std::to_string(line) + ": " + what);
}

namespace {

// The cast is needed because the ctype functions are undefined for negative values, which a plain
// char can hold for bytes outside ASCII.
bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

class Reader {
public:
    explicit Reader(std::string_view text)
        : m_text(text)
    {
    }

    FormObject Document()
    {
        SkipSpace();
        FormObject root = Object(Identifier("a class name"));
        SkipSpace();
        if (!AtEnd())
            Fail("unexpected text after the window's closing }");
        return root;
    }

private:
    // Called with the class name already read, since only the character after a word tells a
    // property from an object.
    FormObject Object(std::string className)
    {
        // Counts open objects, not objects in total: the closing brace takes one off again, so
        // siblings do not add up. The root is level 1, and a 17th level fails before recursion
        // goes further.
        if (++m_depth > kMaxDepth)
            Fail("objects nested too deeply");
        FormObject object;
        object.line = m_line;
        object.className = std::move(className);
        SkipSpace();
        object.name = Identifier("an object name");
        Expect('{');
        for (;;) {
            SkipSpace();
            // Reported at the line where the object began, as the end of the text would say
            // nothing about which brace is missing.
            if (AtEnd())
                ThrowFormError(object.line, "object " + object.name + " has no closing }");
            if (Peek() == '}') {
                ++m_pos;
                --m_depth;
                return object;
            }
            // Taken before the value is read, because the value may stand on a later line.
            int line = m_line;
            std::string word = Identifier("a property or an object");
            // No space is skipped before this test, so the dot or colon must directly follow the
            // first word. "Left: 248" is a property; "TEdit facit {" has a space there and is read
            // as an object.
            if (Peek() == '.' || Peek() == ':') {
                while (Peek() == '.') {
                    ++m_pos;
                    word += '.' + Identifier("a property name after '.'");
                }
                Expect(':');
                object.properties.push_back({ word, Value(), line });
            } else {
                object.children.push_back(Object(std::move(word)));
            }
        }
    }

    FormValue Value()
    {
        SkipSpace();
        FormValue value;
        char c = Peek();
        if (c == '"') {
            value.kind = FormValue::String;
            value.text = String();
        } else if (c == '[') {
            value.kind = FormValue::Set;
            ++m_pos;
            SkipSpace();
            // At the end of the text Peek gives a null character, which is not ']', so the loop
            // goes on into Expect or Identifier and fails there instead of running forever. A
            // trailing comma fails as well, since a member must follow it.
            while (Peek() != ']') {
                if (!value.items.empty())
                    Expect(',');
                value.items.push_back(Identifier("a set member"));
                SkipSpace();
            }
            ++m_pos;
        } else if (c == '-' || IsDigit(c)) {
            value.kind = FormValue::Number;
            value.number = Number();
        } else {
            value.kind = FormValue::Identifier;
            value.text = Identifier("a value");
        }
        return value;
    }

    long long Number()
    {
        bool negative = Peek() == '-';
        if (negative)
            ++m_pos;
        if (!IsDigit(Peek()))
            Fail("expected digits");
        long long value = 0;
        while (IsDigit(Peek())) {
            value = value * 10 + (m_text[m_pos++] - '0');
            // Tested after each digit, so the long long cannot overflow however many digits
            // follow. The sign is applied later, which makes the range -2147483647 to 2147483647.
            if (value > std::numeric_limits<int>::max())
                Fail("number out of range");
        }
        return negative ? -value : value;
    }

    std::string String()
    {
        ++m_pos; // opening quote
        std::string text;
        for (;;) {
            // A string may not span lines, so no line break is consumed here and m_line stays
            // right.
            if (AtEnd() || Peek() == '\n')
                Fail("unterminated string");
            char c = m_text[m_pos++];
            if (c == '"')
                return text;
            if (c == '\\') {
                if (AtEnd() || (Peek() != '"' && Peek() != '\\'))
                    Fail("unknown escape in string");
                // The escaped character is taken as it stands, so \" does not end the string:
                // "a\"b" yields a"b.
                c = m_text[m_pos++];
            }
            text += c;
        }
    }

    std::string Identifier(const char* what)
    {
        SkipSpace();
        if (AtEnd() || !IsIdentStart(Peek()))
            Fail(std::string("expected ") + what);
        size_t start = m_pos;
        while (IsIdentChar(Peek()))
            ++m_pos;
        return std::string(m_text.substr(start, m_pos - start));
    }

    void Expect(char c)
    {
        SkipSpace();
        if (Peek() != c)
            Fail(std::string("expected '") + c + "'");
        ++m_pos;
    }

    // Skips blanks and comments. This is the one place that counts lines, so no other method may
    // step over a line break.
    void SkipSpace()
    {
        while (!AtEnd()) {
            char c = Peek();
            if (c == '\n') {
                ++m_line;
                ++m_pos;
            } else if (c == ' ' || c == '\t' || c == '\r') {
                ++m_pos;
            } else if (c == '#') {
                while (!AtEnd() && Peek() != '\n')
                    ++m_pos;
            } else {
                return;
            }
        }
    }

    bool AtEnd() const { return m_pos >= m_text.size(); }
    // The null character at the end matches no identifier, digit or punctuation, which lets the
    // scanning loops stop without a bounds test of their own.
    char Peek() const { return AtEnd() ? '\0' : m_text[m_pos]; }
    [[noreturn]] void Fail(const std::string& what) const { ThrowFormError(m_line, what); }

    static constexpr int kMaxDepth = 16;

    // A view of the caller's text, which must outlive the reader. The parsed objects hold their
    // own strings and do not depend on it.
    std::string_view m_text;
    size_t m_pos = 0;
    int m_depth = 0;
    int m_line = 1;
};

} // namespace

FormObject ParseFormDefinition(std::string_view text) { return Reader(text).Document(); }
