// The application object: start-up, the main window, the event loop and the error box.
#pragma once

#include "components/accessibility.h"
#include "components/backend.h"
#include "components/errorbox.h"
#include "components/exceptions.h"
#include "components/form.h"
#include "components/paste.h"
#include "components/screen_reader.h"
#include "components/types.h"

#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

class TApplication : public TObject {
public:
    TApplication();
    ~TApplication() override;

    // Opens the display (or says which one it could not open and exits with status 1),
    // makes the fonts and the program's icon known, and derives the title.
    void Initialize();

    // Creates a form from its stored definition. The reference is set before the form's
    // construction begins, so code running meanwhile can reach it, and reset if it fails.
    // The first form created becomes the main form.
    template <class T> void CreateForm(T*& reference);

    // Shows the main form and has the platform run the event loop: until the main form closes,
    // or, where the platform cannot wait (a page), from then on by itself.
    void Run();

    // Runs one event's handler; an exception that escapes it is shown in the error box and
    // the program goes on.
    void Dispatch(const std::function<void()>& handler);
    // Shows the error box, application-modal: until it is dismissed no key, click or screen
    // reader's action reaches a window's controls, and then the keyboard goes back to the
    // window that had it. It may return before the box is dismissed (a page's box) or after.
    // Once the program's windows are gone (start-up failed), its dismissal ends the program.
    void ShowException(const std::exception& error);
    void ShowException(const Exception& error);
    // The error box on screen now, if any: what it says.
    const ErrorBox* ShownErrorBox() const;
    bool BoxUp() const { return !m_boxes.empty(); }

    // The program file's name without folder, cut at its first '.', lower case but the first
    // letter.
    const std::string& Title() const { return m_title; }
    TForm* MainForm() const { return m_forms.empty() ? nullptr : m_forms.front().get(); }
    // Destroys every form, the main form last; the program's end does the same.
    void ReleaseForms();

    // The platform the layer runs on, what a screen reader is told, and the pastes under way.
    backend::Platform& Platform();
    accessibility::Reporter& Accessibility() { return m_accessibility; }
    PasteTransfers& Pastes() { return m_pastes; }

    // From the forms: one closed (the main one ends the program), one painted.
    void Closed(TContainer& window);
    void Painted() { m_screenReaders.Painted(); }

private:
    class ShownBox;
    void ShowMessage(const std::string& message);
    void BoxClosed(ShownBox& box);
    // The program is over once its main window has closed, or its start failed, and no box
    // is up: the platform ends its loop, and once it has, Finish.
    void EndIfDone();
    void Finish();

    std::unique_ptr<backend::Platform> m_platform; // first made, last gone
    accessibility::Reporter m_accessibility;
    ScreenReaders m_screenReaders { m_accessibility };
    PasteTransfers m_pastes;
    std::string m_title;
    std::vector<std::unique_ptr<ShownBox>> m_boxes; // the top one last
    int m_creating = 0; // forms being created
    bool m_running = false, m_inLoop = false, m_ended = false;
    std::vector<std::unique_ptr<TForm>> m_forms;
};

extern TApplication* Application;

// The title rule on its own, for a program file path and a lower-case mapping.
std::string TitleFromProgramPath(
    const std::string& path, const std::function<char32_t(char32_t)>& lowerCase);

template <class T> void TApplication::CreateForm(T*& reference)
{
    struct Creating {
        int& count;
        explicit Creating(int& c)
            : count(++c)
        {
        }
        ~Creating() { --count; }
    } creating(m_creating);
    void* memory = ::operator new(sizeof(T));
    reference = static_cast<T*>(memory);
    T* form = nullptr;
    try {
        form = new (memory) T(this);
    } catch (...) {
        reference = nullptr;
        ::operator delete(memory);
        throw;
    }
    try {
        form->Load();
    } catch (...) {
        reference = nullptr;
        delete form;
        throw;
    }
    m_forms.emplace_back(form);
}
