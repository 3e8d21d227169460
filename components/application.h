// The application object: start-up, the main window, the event loop and the error box.
#pragma once

#include "components/accessibility.h"
#include "components/backend.h"
#include "components/errorbox.h"
#include "components/form.h"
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

    // Shows the main form and handles events until it closes.
    void Run();

    // Runs one event's handler; an exception that escapes it is shown in the error box and
    // the program goes on.
    void Dispatch(const std::function<void()>& handler);
    void ShowException(const std::exception& error);
    // The error box on screen now, if any: what it says.
    const ErrorBox* ShownErrorBox() const { return m_shownBox; }

    // The program file's name without folder, cut at its first '.', lower case but the first
    // letter.
    const std::string& Title() const { return m_title; }
    TForm* MainForm() const { return m_forms.empty() ? nullptr : m_forms.front().get(); }
    // Destroys every form, the main form last; the program's end does the same.
    void ReleaseForms();

    // The platform the layer runs on, and what a screen reader is told.
    backend::Platform& Platform();
    accessibility::Reporter& Accessibility() { return m_accessibility; }

private:
    std::unique_ptr<backend::Platform> m_platform;
    accessibility::Reporter m_accessibility;
    std::string m_title;
    const ErrorBox* m_shownBox = nullptr;
    std::vector<std::unique_ptr<TForm>> m_forms;
};

extern TApplication* Application;

// The title rule on its own, for a program file path and a lower-case mapping.
std::string TitleFromProgramPath(
    const std::string& path, const std::function<char32_t(char32_t)>& lowerCase);

template <class T> void TApplication::CreateForm(T*& reference)
{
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
