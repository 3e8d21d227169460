// The portable core alone: the game started on the platform with no screen and a guess played,
// so that the linker keeps what a round needs. Its .wasm is the floor of the game page's code.
#include "components/application.h"
#include "quillark/quillark.h"
#include "tests/support/fake_platform.h"

int main()
{
    Application->Initialize();
    Application->CreateForm(Form1);
    Form1->Show();
    fake::Type(*Form1->guess, "50");
    fake::Key(KeyStroke::Enter);
    return Form1->comment->Caption().empty() ? 1 : 0;
}
