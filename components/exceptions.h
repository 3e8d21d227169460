// The exception family that handlers raise and the application shows in its error box.
#pragma once

#include <exception>
#include <string>

class Exception : public std::exception {
public:
    explicit Exception(std::string message)
        : m_message(std::move(message))
    {
    }
    const std::string& Message() const { return m_message; }
    const char* what() const noexcept override { return m_message.c_str(); }

private:
    std::string m_message;
};

// A text that is no whole number.
class EConvertError : public Exception {
    using Exception::Exception;
};

// A stored window definition that cannot be read or does not fit its window.
class EFormError : public Exception {
    using Exception::Exception;
};
