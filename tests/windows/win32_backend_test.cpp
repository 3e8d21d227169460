// The Win32 backend inside the game's own process, with the game's window: what other programs
// can write into its windows and send its fields, and what its screen-reader objects answer once
// their controls are gone. Runs under Wine (the window tests drive the same from another
// process; some of it can only be seen from within).
#include "backends/win32/window.h"
#include "components/application.h"
#include "quillark/quillark.h"
#include "tests/windows/msaa_calls.h"

#include <windows.h>

#include <oleacc.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Each test starts with a shown form, drives it through window messages or its accessibility
// objects, and compares what the system's windows hold with what the game's controls report. SetUp
// builds the form into the global Form1 and TearDown releases it through Close, so no test
// inherits another's windows. Helpers lead from a control to its peer and on to the window handle
// the messages go to. Sent messages have taken effect when the call returns, while posted ones
// wait until Pump runs. The two table tests reuse one field for all their rows.
class Win32Game : public testing::Test {
protected:
    void SetUp() override
    {
        Application->Initialize();
        Application->CreateForm(Form1);
        Form1->Show();
        Pump();
    }
    void TearDown() override { Close(); }

    // As the program ends.
    static void Close()
    {
        // The last test calls Close itself and TearDown then calls it again, so this has to work
        // when no form is left.
        Application->ReleaseForms();
        Form1 = nullptr;
    }

    // Handles what is queued for this thread's windows, including messages posted meanwhile, and
    // returns without waiting once the queue is empty.
    static void Pump()
    {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    static HWND WindowOf(TControl& control)
    {
        // The reference cast throws if the peer is of another kind, so a wrong control fails the
        // test instead of yielding a bad handle.
        return dynamic_cast<win32::ChildPeer&>(*control.Peer()).Window();
    }
    static HWND FormWindow() { return static_cast<win32::FormWindow&>(Form1->Peer()).Handle(); }
    static int Length(HWND field) { return GetWindowTextLengthW(field); }
    static void Click(TControl& button)
    {
        // Sends the form what a pressed button sends its parent: the id and BN_CLICKED in wParam,
        // the handle in lParam. The handler has run when this returns.
        const HWND window = WindowOf(button);
        SendMessageW(FormWindow(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window), BN_CLICKED),
            reinterpret_cast<LPARAM>(window));
    }
};

// A control's peer as a window's user data would claim it: counts the calls that reach it.
class Claimed final : public win32::ChildPeer {
public:
    void Notified(WORD) override { ++calls; }
    void Draw(const DRAWITEMSTRUCT&) override { ++calls; }
    backend::Control& Owner() const override { return *Form1->guess; }
    int calls = 0;
};

// A global, because a window procedure is a plain function with no pointer to the test.
int g_forgedProcedureCalls = 0;
LRESULT CALLBACK ForgedProcedure(HWND, UINT, WPARAM, LPARAM)
{
    ++g_forgedProcedureCalls;
    return 0;
}

TEST_F(Win32Game, WhatAnotherProgramWritesIntoTheWindowsIsNeverTakenForTheGames)
{
    // A window of someone else's in the form's, its user data pointing at an object that would
    // take notifications and drawing requests, named in both.
    Claimed claimed;
    // For a child window the menu argument is its id, so this button answers to IDOK.
    const HWND foreign = CreateWindowExW(0, L"BUTTON", L"", WS_CHILD, 0, 0, 10, 10, FormWindow(),
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDOK)), GetModuleHandleW(nullptr), nullptr);
    ASSERT_TRUE(foreign);
    // A form that took user data for a peer would call into claimed and raise its count.
    SetWindowLongPtrW(foreign, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&claimed));
    for (WORD code : { BN_CLICKED, EN_CHANGE, EN_SETFOCUS })
        SendMessageW(
            FormWindow(), WM_COMMAND, MAKEWPARAM(IDOK, code), reinterpret_cast<LPARAM>(foreign));
    DRAWITEMSTRUCT item {};
    item.CtlType = ODT_BUTTON;
    item.hwndItem = foreign;
    SendMessageW(FormWindow(), WM_DRAWITEM, IDOK, reinterpret_cast<LPARAM>(&item));
    EXPECT_EQ(claimed.calls, 0);
    // Destroyed while claimed still exists, since the window's user data holds its address.
    DestroyWindow(foreign);

    // The game's own windows with their user data and a property written over: the form still
    // counts a click on OK, and a field's text still comes from the system's procedure.
    SetWindowLongPtrW(FormWindow(), GWLP_USERDATA, 0);
    for (TControl* control : std::initializer_list<TControl*> { Form1->guess, Form1->BitBtn1 }) {
        SetWindowLongPtrW(WindowOf(*control), GWLP_USERDATA, 0);
        SetPropW(WindowOf(*control), L"QuillarkSystemProcedure",
            reinterpret_cast<HANDLE>(&ForgedProcedure));
    }
    Form1->guess->SetText("5");
    // The text was set through the control but the length is asked of the window, so 1 shows that
    // "5" reached the system's edit.
    EXPECT_EQ(Length(WindowOf(*Form1->guess)), 1);
    Click(*Form1->BitBtn1);
    EXPECT_EQ(Form1->tries->Text(), "1");
    EXPECT_EQ(g_forgedProcedureCalls, 0);
}

// A field's text as the system holds it, in UTF-16 units.
std::wstring TextOf(HWND field)
{
    // The length leaves out the terminating null, so the buffer has one unit more, and the resize
    // to the count actually copied drops it again.
    const int length = GetWindowTextLengthW(field);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(field, text.data(), length + 1)));
    return text;
}

// Rows run at the field's own limit where the figure matters, and at a small limit the layer
// could have given (the system's edit takes most of a second for each edit at 32,767).
constexpr int kLimit = 32767;
// Small enough to count by hand: a pair after nine units would need 11, after eight it makes
// exactly 10.
constexpr int kSmall = 10;

TEST_F(Win32Game, TextComesIntoAFieldHeldToItsLimitWhoeverSendsIt)
{
    const HWND field = WindowOf(*Form1->guess);
    auto& peer = dynamic_cast<backend::FieldPeer&>(*Form1->guess->Peer());
    const std::wstring pair = L"\xD83D\xDE00"; // one character, two units
    const auto set = [&](const std::wstring& text) {
        SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        // Puts the caret at the end for any typing that follows. A position past the text kept, as
        // after a million units, means its end.
        SendMessageW(field, EM_SETSEL, text.size(), text.size());
    };
    const auto select = [&](int from, int to) { SendMessageW(field, EM_SETSEL, from, to); };
    const auto replace = [&](const std::wstring& text) {
        SendMessageW(field, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
    };
    // One message for each UTF-16 unit, so the field gets the halves of a pair separately and has
    // to keep them together itself.
    const auto type = [&](const std::wstring& text) {
        for (wchar_t c : text)
            SendMessageW(field, WM_CHAR, c, 1);
    };
    const auto paste = [&](const std::wstring& text) {
        ASSERT_TRUE(OpenClipboard(field));
        EmptyClipboard();
        // Clipboard memory must be movable, and CF_UNICODETEXT needs the terminating null, hence
        // the extra unit. Once SetClipboardData succeeds the system owns the memory, so it is not
        // freed here.
        HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
        std::copy(
            text.c_str(), text.c_str() + text.size() + 1, static_cast<wchar_t*>(GlobalLock(copy)));
        GlobalUnlock(copy);
        SetClipboardData(CF_UNICODETEXT, copy);
        CloseClipboard();
        SendMessageW(field, WM_PASTE, 0, 0);
    };
    struct Row {
        const char* what;
        int limit;
        // Runs only after the loop has set the row's limit; building the table touches no window.
        std::function<void()> act;
        std::wstring after;
    };
    const Row rows[] = {
        { "a million units set", kLimit, [&] { set(L"12" + std::wstring(999998, L'7')); },
            L"12" + std::wstring(32765, L'7') },
        { "characters typed up to the limit", kLimit,
            [&] {
                set(std::wstring(32765, L'7'));
                // 32,765 units leave room for two, so 1 and 2 go in and 3 is dropped.
                type(L"123");
            },
            std::wstring(32765, L'7') + L"12" },
        { "a pair across the limit, set", kSmall, [&] { set(L"777777777" + pair + L"7"); },
            L"777777777" },
        { "replacing the selection", kSmall,
            [&] {
                set(L"0123456789");
                // Selects the units at 2 and 3. The other eight stay, so only "ab" of the
                // replacement fits: 2 + 2 + 6 = 10.
                select(2, 4);
                replace(L"abcdefgh");
            },
            L"01ab456789" },
        { "a paste after the limit was asked to go", kSmall,
            [&] {
                set(L"");
                // Zero asks an edit for its largest size. The paste must still stop at ten units,
                // so this message may not lift the limit set through the peer.
                SendMessageW(field, EM_LIMITTEXT, 0, 0);
                paste(std::wstring(40, L'8'));
            },
            std::wstring(10, L'8') },
        { "a pair typed with room for one unit, then a character", kSmall,
            [&] {
                set(L"777777777");
                // With one place left neither half of the pair may go in, and the 5 then takes
                // that place.
                type(pair + L"5");
            },
            L"7777777775" },
        { "a pair typed with room for both", kSmall,
            [&] {
                set(L"77777777");
                type(pair + L"5");
            },
            L"77777777" + pair },
        { "Backspace at the limit", kSmall,
            [&] {
                set(L"0123456789");
                // A full field must still obey control characters: this removes the 9 and leaves
                // nine units.
                type(L"\b");
            },
            L"012345678" },
        { "a character typed over all of a full field", kSmall,
            [&] {
                set(L"0123456789");
                // 0 to -1 selects everything, so the typed character replaces ten units and has
                // room.
                select(0, -1);
                type(L"5");
            },
            L"5" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Every act begins by setting the whole text, so what the row before left does not matter.
        peer.SetLimit(row.limit);
        row.act();
        const std::wstring text = TextOf(field);
        // Compared inside EXPECT_TRUE so that a failure prints the length and not tens of
        // thousands of characters.
        EXPECT_TRUE(text == row.after) << "holds " << text.size() << " units";
    }
}

// The edits a field reports to its form (EN_CHANGE), as the system sends them.
int g_changes = 0;
// The field whose reports count; the hook sees messages sent to the thread's other windows too.
HWND g_changing = nullptr;
LRESULT CALLBACK CountChanges(int code, WPARAM w, LPARAM l)
{
    const auto& sent = *reinterpret_cast<const CWPSTRUCT*>(l);
    if (code == HC_ACTION && sent.message == WM_COMMAND && HIWORD(sent.wParam) == EN_CHANGE
        && reinterpret_cast<HWND>(sent.lParam) == g_changing)
        ++g_changes;
    // Passed on so that counting does not cut off other hooks.
    return CallNextHookEx(nullptr, code, w, l);
}

TEST_F(Win32Game, CharactersPostedTogetherGoInAsFewEditsInTheirPlaceInTheQueue)
{
    const HWND field = WindowOf(*Form1->guess);
    auto& peer = dynamic_cast<backend::FieldPeer&>(*Form1->guess->Peer());
    const std::wstring pair = L"\xD83D\xDE00";
    const auto post = [&](const std::wstring& text) {
        for (wchar_t c : text)
            ASSERT_TRUE(PostMessageW(field, WM_CHAR, c, 1));
    };
    struct Row {
        const char* what;
        int limit;
        std::wstring before;
        std::function<void()> act;
        std::wstring after;
        // For "12\b34" the three are "12", the Backspace and "34"; joining characters across the
        // Backspace would change the text.
        int edits; // at most
    };
    const Row rows[] = {
        { "a flood beyond the limit", kLimit, L"", [&] { post(std::wstring(33000, L'7')); },
            std::wstring(32767, L'7'), 1 },
        { "control characters in their place", kSmall, L"", [&] { post(L"12\b34"); }, L"134", 3 },
        { "a pair with room for one unit, then a character", kSmall, L"777777777",
            [&] { post(pair + L"5"); }, L"7777777775", 1 },
        { "a pair with room for both", kSmall, L"77777777", [&] { post(pair + L"5"); },
            L"77777777" + pair, 1 },
        { "another message for the field between them", kSmall, L"",
            [&] {
                // The selection message moves the caret to the start between the two characters.
                // Joining the 2 to the 1 ahead of it would give "12" instead of "21".
                post(L"1");
                PostMessageW(field, EM_SETSEL, 0, 0);
                post(L"2");
            },
            L"21", 2 },
        { "nothing at the limit", kSmall, L"0123456789", [&] { post(L"abc"); }, L"0123456789", 0 },
    };
    g_changing = field;
    const HHOOK hook
        = SetWindowsHookExW(WH_CALLWNDPROC, CountChanges, nullptr, GetCurrentThreadId());
    ASSERT_TRUE(hook);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        peer.SetLimit(row.limit);
        SetWindowTextW(field, row.before.c_str());
        SendMessageW(field, EM_SETSEL, row.before.size(), row.before.size());
        // Cleared after the preparation, which can itself report changes.
        g_changes = 0;
        row.act();
        // The act has only posted, so the characters stand together in the queue until here.
        Pump();
        EXPECT_LE(g_changes, row.edits);
        const std::wstring text = TextOf(field);
        EXPECT_TRUE(text == row.after) << "holds " << text.size() << " units";
    }
    // Reached even when a row fails, as the loop uses EXPECT and the ASSERT in post leaves only
    // that lambda. A hook left in place would go on counting in later tests.
    UnhookWindowsHookEx(hook);
}

TEST_F(Win32Game, AFieldsValuePutThroughMsaaIsTypedAndAButtonHasNone)
{
    IAccessible* field = nullptr;
    IAccessible* button = nullptr;
    ASSERT_EQ(AccessibleObjectFromWindow(WindowOf(*Form1->guess), static_cast<DWORD>(OBJID_CLIENT),
                  IID_IAccessible, reinterpret_cast<void**>(&field)),
        S_OK);
    ASSERT_EQ(
        AccessibleObjectFromWindow(WindowOf(*Form1->BitBtn1), static_cast<DWORD>(OBJID_CLIENT),
            IID_IAccessible, reinterpret_cast<void**>(&button)),
        S_OK);
    VARIANT self;
    VariantInit(&self);
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR value = SysAllocString(L"42");
    EXPECT_EQ(field->put_accValue(self, value), S_OK);
    // Asked of the control, so the value must have come all the way from the accessibility object
    // to the game.
    EXPECT_EQ(Form1->guess->Text(), "42");
    EXPECT_EQ(button->put_accValue(self, value), DISP_E_MEMBERNOTFOUND);
    SysFreeString(value);
    field->Release();
    button->Release();
}

TEST_F(Win32Game, ObjectsWhoseControlsAreGoneAnswerNotConnectedToEveryCall)
{
    std::vector<IAccessible*> objects;
    for (HWND window : { FormWindow(), WindowOf(*Form1->guess), WindowOf(*Form1->BitBtn1) }) {
        IAccessible* object = nullptr;
        ASSERT_EQ(AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT),
                      IID_IAccessible, reinterpret_cast<void**>(&object)),
            S_OK);
        objects.push_back(object);
    }
    VARIANT self, other;
    VariantInit(&self);
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    other = self;
    // After Close this id must get the same answer as CHILDID_SELF: the missing control is
    // reported ahead of the bad id.
    other.lVal = 99;
    // While they live, an id they do not know is a bad argument.
    for (IAccessible* object : objects)
        for (const ChildIdCall& method : ChildIdCalls()) {
            SCOPED_TRACE(method.name);
            EXPECT_EQ(method.call(object, other), E_INVALIDARG);
        }
    // The references held in objects outlast the form, its controls and their windows.
    Close();
    for (IAccessible* object : objects) {
        for (const VARIANT& id : { self, other })
            for (const ChildIdCall& method : ChildIdCalls()) {
                SCOPED_TRACE(std::string(method.name) + " " + std::to_string(id.lVal));
                EXPECT_EQ(method.call(object, id), CO_E_OBJNOTCONNECTED);
            }
        object->Release();
    }
}

} // namespace
