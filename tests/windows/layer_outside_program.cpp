// The form of tests/support/outside_form.h as a Windows program on the Win32 backend, for
// test_layer_outside.py to drive from outside: its handlers fail with std::stoi's exception.
#include "components/application.h"
#include "components/exceptions.h"
#include "tests/support/outside_form.h"

int main(int, char**)
{
    try {
        Application->Initialize();
        Application->CreateForm(OutsideForm);
        Application->Run();
    } catch (const Exception& error) {
        Application->ShowException(error);
    }
    return 0;
}
