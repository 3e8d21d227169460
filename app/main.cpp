// The entry routine: create the main window and run until it closes.
#include "components/application.h"
#include "components/exceptions.h"
#include "components/resources.h"
#include "quillark/quillark.h"

extern const char kMAINICON[];

int main(int, char**)
{
    RegisterResource("MAINICON", kMAINICON);
    try {
        Application->Initialize();
        Application->CreateForm(Form1);
        Application->Run();
    } catch (const Exception& error) {
        Application->ShowException(error);
    }
    return 0;
}
