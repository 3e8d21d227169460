// The layer in a real window, at two edges the other window tests leave alone: a handler that
// fails with an exception of the standard library rather than the layer's own, and the focus
// moved from code, by a screen reader's click or by the error box's closing while another
// program has the keyboard.
#include "components/application.h"
#include "tests/support/outside_form.h"
#include "tests/support/widgets.h"
#include "tests/support/window_driver.h"

#include <gtest/gtest.h>

// After GoogleTest: X11's None macro would clash with it.
#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <X11/Xlib.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

constexpr const char* kProgramTitle = "layer_outside_window_test";

std::string NameOf(TControl* control) { return control ? control->Name() : "(none)"; }

class LayerOutside : public testing::Test {
protected:
    void SetUp() override
    {
        driver::Initialize();
        Application->CreateForm(OutsideForm);
        form = OutsideForm;
        driver::ShowAndFocus(*form);
        form->calls.clear();
    }
    void TearDown() override
    {
        Application->ReleaseForms();
        OutsideForm = nullptr;
    }

    TOutsideForm* form = nullptr;
};

TEST_F(LayerOutside, AStandardLibraryExceptionFromAHandlerShowsItsWhatAndTheWindowGoesOn)
{
    struct Row {
        const char* what;
        std::function<void(TOutsideForm&)> trigger;
        const char* call;
        const char* focusAfter;
    };
    const Row rows[] = {
        { "a click", [](TOutsideForm& f) { driver::Click(*f.readButton); }, "read", "readButton" },
        { "Alt+R in a field", [](TOutsideForm&) { driver::Key('r', driver::WithAlt); }, "read",
            "first" },
        { "typing in a field whose change handler fails",
            [](TOutsideForm& f) {
                f.number->SetFocus();
                driver::Pump();
                driver::Type("q");
            },
            "number", "number" },
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        form->first->SetFocus();
        ASSERT_TRUE(driver::WaitFor([&] { return driver::FocusedControl(*form) == form->first; }));
        form->calls.clear();
        driver::SeenBox seen;
        const bool shown = driver::WhileModal(
            [&] { r.trigger(*form); }, [&] { seen = driver::LookAtErrorBox("stoi."); }, XK_Return);
        ASSERT_TRUE(shown) << "no error box";
        // std::stoi's own words (what()), with the full stop, under the program's title.
        EXPECT_EQ(seen.text, "stoi.");
        EXPECT_EQ(seen.title, kProgramTitle);
        EXPECT_TRUE(form->Showing());
        EXPECT_TRUE(driver::WaitFor([&] {
            return NameOf(driver::FocusedControl(*form)) == r.focusAfter;
        })) << "focused: "
            << NameOf(driver::FocusedControl(*form));
        // The window goes on: the next click runs its handler.
        driver::Click(*form->okButton);
        EXPECT_EQ(form->calls, (Calls { r.call, "ok" }));
        form->number->SetText("1");
    }
}

// Another program's window, made by a connection of its own, which takes the keyboard.
class OtherProgram {
public:
    OtherProgram()
        : m_display(XOpenDisplay(nullptr))
    {
        if (!m_display)
            return;
        m_window = XCreateSimpleWindow(
            m_display, DefaultRootWindow(m_display), 20, 20, 300, 300, 0, 0, 0xFFFFFF);
        XMapRaised(m_display, m_window);
        XSync(m_display, False);
    }
    ~OtherProgram()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

    bool TakeKeyboard()
    {
        if (!m_display)
            return false;
        return driver::WaitFor([&] {
            XWindowAttributes a;
            if (!XGetWindowAttributes(m_display, m_window, &a) || a.map_state != IsViewable)
                return false;
            XSetInputFocus(m_display, m_window, RevertToParent, CurrentTime);
            XSync(m_display, False);
            return HasKeyboard() && Fl::focus() == nullptr;
        });
    }
    bool HasKeyboard() const
    {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(m_display, &focus, &revert);
        return focus == m_window;
    }
    // Whether this window is still stacked above the other one.
    bool StackedOver(Window other) const
    {
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        XQueryTree(m_display, DefaultRootWindow(m_display), &root, &parent, &children, &count);
        int mine = -1, theirs = -1;
        for (unsigned i = 0; i < count; ++i) {
            if (children[i] == m_window)
                mine = static_cast<int>(i);
            if (children[i] == other)
                theirs = static_cast<int>(i);
        }
        if (children)
            XFree(children);
        return mine > theirs && theirs >= 0;
    }
    void GiveKeyboardTo(Window window)
    {
        XSetInputFocus(m_display, window, RevertToParent, CurrentTime);
        XSync(m_display, False);
    }

private:
    Display* m_display;
    Window m_window = 0;
};

// Closes the error box as a screen reader's click on its OK does, from inside its loop.
void ClickTheBoxesOk(void*)
{
    Fl_Window* box = Fl::modal();
    if (!box) {
        Fl::repeat_timeout(0.02, ClickTheBoxesOk);
        return;
    }
    for (int i = 0; i < box->children(); ++i)
        if (auto* button = dynamic_cast<Fl_Button*>(box->child(i)))
            button->do_callback();
}

TEST_F(LayerOutside, FocusMovesWhileAnotherProgramHasTheKeyboardWaitForTheWindowsReturn)
{
    // A screen reader's click runs as a mouse click's does, inside the layer's catch-all. Each
    // move records where the keyboard goes once the player comes back; none takes the
    // keyboard from the other program, or raises the window above it.
    struct Row {
        const char* what;
        std::function<void(TOutsideForm&)> move;
        const char* focusAfter;
    };
    const Row rows[] = {
        { "the active control set from code", [](TOutsideForm& f) { f.SetActiveControl(f.number); },
            "number" },
        { "a screen reader's click on a button that focuses a field",
            [](TOutsideForm& f) { Application->Dispatch([&] { f.againButton->Click(); }); },
            "first" },
        { "the error box opened by a screen reader's click and closed by another",
            [](TOutsideForm& f) {
                driver::ExpectedBoxes expected;
                Fl::add_timeout(0.05, ClickTheBoxesOk);
                Application->Dispatch([&] { f.readButton->Click(); });
                Fl::remove_timeout(ClickTheBoxesOk);
            },
            "okButton" },
    };
    const Window window = fl_xid(WindowOf(*form));
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        form->okButton->SetFocus();
        ASSERT_TRUE(
            driver::WaitFor([&] { return driver::FocusedControl(*form) == form->okButton; }));
        form->calls.clear();
        OtherProgram other;
        ASSERT_TRUE(other.TakeKeyboard()) << "the other program did not get the keyboard";
        r.move(*form);
        driver::Pump();
        XSync(fl_display, False);
        driver::Pump();
        EXPECT_TRUE(other.HasKeyboard()) << "the game took the keyboard";
        EXPECT_TRUE(other.StackedOver(window)) << "the game's window came to the front";
        EXPECT_EQ(driver::FocusedControl(*form), nullptr);

        other.GiveKeyboardTo(window);
        EXPECT_TRUE(driver::WaitFor([&] {
            return NameOf(driver::FocusedControl(*form)) == r.focusAfter;
        })) << "focused: "
            << NameOf(driver::FocusedControl(*form));
        EXPECT_EQ(NameOf(form->ActiveControl()), r.focusAfter);
    }
}

} // namespace
