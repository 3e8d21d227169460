// Reads what MSAA (oleacc) reports of every control of a top-level window, the way a screen
// reader on Windows would, from another process. The window tests' way to read what the
// controls hold: their names, roles, values, states and places.
//
//   msaa_probe.exe [--wait SECONDS] [--allow-unnamed] [--windows-only | --drawn-only]
//                  [--events SECONDS] TITLE
//   msaa_probe.exe [--wait SECONDS] --texts TITLE
//   msaa_probe.exe [--wait SECONDS] --windows-only [--do CHILD] [--own-do CHILD]
//                  [--navigate DIRECTION CHILD] [--hit X Y] [--select CHILD] [--focus]
//                  [--selection] TITLE
//
// Finds the top-level window whose title is TITLE (waiting up to --wait seconds, default 5),
// then prints one line for it, one for each of its child windows (all depths, in z-order), and
// one for each child of the window's own client object, as a screen reader walks it: the
// simple elements a window draws itself (labels, pictures) and its child windows again, each
// with its place among the children:
//
//   element<TAB>child=4<TAB>hwnd=0<TAB>name=White circle<TAB>role=graphic<TAB>value=
//       <TAB>state=0x40 read-only<TAB>shortcut=<TAB>location=460,284,25,25
//
// --windows-only leaves the client object's children out: Wine's own object for a window that
// does not answer WM_GETOBJECT itself counts the child windows but answers nothing about them.
// --drawn-only asks the client object about each child by its number instead of asking each
// child window's own object again (its hwnd is then printed as 0): cross-process calls cost
// some milliseconds each under Wine.
//
//   window<TAB>hwnd=0x10020<TAB>class=QuillarkFloor<TAB>title=Quillark
//   v1.01<TAB>client=252,196,433,225
//   control<TAB>hwnd=...<TAB>class=Edit<TAB>id=100<TAB>visible=1<TAB>name=Enter your value here
//       <TAB>role=editable text<TAB>value=42<TAB>state=0x100004 focusable
//       focused<TAB>location=332,284,65,21
//
// Fields are KEY=VALUE, separated by tabs; in values a tab, a line break and a backslash are
// written \t, \n and \\. Places are screen pixels (x, y, width, height); under Wine with
// Managed=N they are the X screen's. A value MSAA does not give is printed empty (name, value)
// or as "?" (role, state, location), with the error in an "error" field.
//
// With --events, it then listens for SECONDS to the window's process and prints each name,
// value, show and hide event with what the object's name and value are when it arrives
// ("listening" comes first, once the listener is in place):
//
//   event<TAB>kind=namechange<TAB>hwnd=0x10020<TAB>object=-4<TAB>child=5<TAB>name=Wrong, too
//       small!<TAB>value=
//
// The kinds are show, hide, reorder, focus, selection, statechange, locationchange, namechange,
// descriptionchange and valuechange, from any object of the process (object=-4 is the client
// object, OBJID_CLIENT); name and value are asked only of client and window objects.
//
// The requests --do, --own-do, --navigate, --hit, --select, --focus and --selection are made
// of the window's client object, in the order given, after the lines above, as a screen reader
// makes them, and each prints one line with its result (an HRESULT) and what it found:
//   --do CHILD            accDoDefaultAction of the child (a button's press)
//   --own-do CHILD        the same through the child's own object (get_accChild)
//   --navigate DIR CHILD  accNavigate from the child (0: the object itself); DIR is next,
//                         previous, first, last, up, down, left or right
//   --hit X Y             accHitTest at a screen point
//   --select CHILD        accSelect(SELFLAG_TAKEFOCUS) of the child
//   --focus, --selection  get_accFocus, get_accSelection
//
//   answer<TAB>op=navigate<TAB>at=9<TAB>result=0x0<TAB>found=10
//
// found is a child id, "hwnd=0x..." for an object of a window of its own, or empty.
//
// --texts asks no MSAA at all: each child window's line then holds its text (WM_GETTEXT, which
// crosses processes for fields too) and whether it has the keyboard focus, and the program
// starts nothing of COM (under qemu-user, a 32-bit Wine program that started COM may crash as
// it exits).
//
// Exit status: 0 all well; 1 no such window; 2 a visible control or element has no name
// (unless --allow-unnamed: a message box's icon, for one, has none; static text, named by what it
// says, may be empty); 3 MSAA failed for one.
// Each child is asked directly (AccessibleObjectFromWindow(child, OBJID_CLIENT)): Wine's
// objects reached through AccessibleChildren of the window answer nothing.
#include "tests/windows/tool_output.h"

#include <windows.h>

#include <oleacc.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

namespace {

std::wstring WindowText(HWND window)
{
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

std::wstring ClassName(HWND window)
{
    wchar_t name[256] = {};
    GetClassNameW(window, name, 256);
    return name;
}

std::wstring Take(BSTR text)
{
    std::wstring out = text ? std::wstring(text, SysStringLen(text)) : std::wstring();
    SysFreeString(text);
    return out;
}

std::wstring StateNames(DWORD state)
{
    std::wstring names;
    for (DWORD bit = 1; bit != 0 && bit <= state; bit <<= 1) {
        if (!(state & bit))
            continue;
        wchar_t name[128] = {};
        if (GetStateTextW(bit, name, 128) == 0)
            continue;
        for (wchar_t& c : name)
            c = c == L' ' ? L'-' : c;
        names += L' ';
        names += name;
    }
    return names;
}

// The screen's density as programs read it at start (LogPixels under Wine).
int SystemDpi()
{
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi;
}

struct Found {
    std::vector<HWND> children;
};

BOOL CALLBACK Collect(HWND child, LPARAM found)
{
    reinterpret_cast<Found*>(found)->children.push_back(child);
    return TRUE;
}

// What MSAA says of one object, or of one simple child of it, as the fields of a line.
struct Said {
    std::string fields; // name, role, value, state, shortcut, location
    bool unnamed = false, invisible = false, failed = false;
};

Said Ask(IAccessible* object, long child)
{
    VARIANT self;
    VariantInit(&self);
    self.vt = VT_I4;
    self.lVal = child;
    std::string errors;
    auto failed = [&](const char* what, HRESULT result) {
        errors += std::string(errors.empty() ? "" : " ") + what + " "
            + Hex(static_cast<unsigned long>(result));
    };
    auto text
        = [&](HRESULT (STDMETHODCALLTYPE IAccessible::*get)(VARIANT, BSTR*), const char* what) {
              BSTR bstr = nullptr;
              const HRESULT hr = (object->*get)(self, &bstr);
              if (hr == S_OK)
                  return Take(bstr);
              if (FAILED(hr) && what)
                  failed(what, hr);
              return std::wstring();
          };

    const std::wstring name = text(&IAccessible::get_accName, "get_accName");
    std::string role = "?";
    VARIANT value;
    VariantInit(&value);
    HRESULT hr = object->get_accRole(self, &value);
    if (SUCCEEDED(hr) && value.vt == VT_I4) {
        wchar_t roleText[128] = {};
        GetRoleTextW(static_cast<DWORD>(value.lVal), roleText, 128);
        role = Escaped(roleText);
    } else if (FAILED(hr)) {
        failed("get_accRole", hr);
    }
    VariantClear(&value);

    const std::wstring current = text(&IAccessible::get_accValue, nullptr);

    Said said;
    std::string state = "?";
    VariantInit(&value);
    hr = object->get_accState(self, &value);
    if (SUCCEEDED(hr) && value.vt == VT_I4) {
        const DWORD flags = static_cast<DWORD>(value.lVal);
        state = Hex(flags) + Escaped(StateNames(flags));
        said.invisible = flags & STATE_SYSTEM_INVISIBLE;
    } else if (FAILED(hr)) {
        failed("get_accState", hr);
    }
    VariantClear(&value);

    const std::wstring shortcut = text(&IAccessible::get_accKeyboardShortcut, nullptr);

    std::string location = "?";
    long x = 0, y = 0, w = 0, h = 0;
    hr = object->accLocation(&x, &y, &w, &h, self);
    if (SUCCEEDED(hr))
        location = std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(w) + ","
            + std::to_string(h);
    else
        failed("accLocation", hr);

    said.fields = "\tname=" + Escaped(name) + "\trole=" + role + "\tvalue=" + Escaped(current)
        + "\tstate=" + state + "\tshortcut=" + Escaped(shortcut) + "\tlocation=" + location;
    if (!errors.empty())
        said.fields += "\terror=" + errors;
    // Static text is named by what it says: an empty line says nothing, and needs no name.
    said.unnamed = name.empty() && role != "static text";
    said.failed = role == "?" || state == "?" || location == "?";
    return said;
}

// 0, 2 (visible and unnamed) or 3 (MSAA failed).
int Verdict(const Said& said, bool visible)
{
    if (said.failed)
        return 3;
    return visible && said.unnamed ? 2 : 0;
}

// One child window's line without MSAA: its text and focus.
void DescribeText(HWND child, HWND focus)
{
    std::wstring text(
        static_cast<std::size_t>(SendMessageW(child, WM_GETTEXTLENGTH, 0, 0)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        SendMessageW(child, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()))));
    RECT bounds {};
    GetWindowRect(child, &bounds);
    Print("control\thwnd=" + Hex(reinterpret_cast<UINT_PTR>(child)) + "\tclass="
        + Escaped(ClassName(child)) + "\tvisible=" + (IsWindowVisible(child) ? "1" : "0")
        + "\trect=" + std::to_string(bounds.left) + "," + std::to_string(bounds.top) + ","
        + std::to_string(bounds.right - bounds.left) + ","
        + std::to_string(bounds.bottom - bounds.top) + "\ttext=" + Escaped(text)
        + "\tfocused=" + (child == focus ? "1" : "0"));
}

// One child window's line.
int Describe(HWND child)
{
    const bool visible = IsWindowVisible(child);
    std::string line = "control\thwnd=" + Hex(reinterpret_cast<UINT_PTR>(child))
        + "\tclass=" + Escaped(ClassName(child)) + "\tid=" + std::to_string(GetDlgCtrlID(child))
        + "\tvisible=" + (visible ? "1" : "0");
    // The window's own rectangle on the screen, frame included (MSAA's place is its client's).
    RECT bounds {};
    GetWindowRect(child, &bounds);
    line += "\trect=" + std::to_string(bounds.left) + "," + std::to_string(bounds.top) + ","
        + std::to_string(bounds.right - bounds.left) + ","
        + std::to_string(bounds.bottom - bounds.top);
    IAccessible* object = nullptr;
    HRESULT hr = AccessibleObjectFromWindow(child, static_cast<DWORD>(OBJID_CLIENT),
        IID_IAccessible, reinterpret_cast<void**>(&object));
    if (FAILED(hr) || !object) {
        Print(line
            + "\tname=\trole=?\tvalue=\tstate=?\tlocation=?\terror=AccessibleObjectFromWindow "
            + Hex(static_cast<unsigned long>(hr)));
        return 3;
    }
    const Said said = Ask(object, CHILDID_SELF);
    object->Release();
    Print(line + said.fields);
    return Verdict(said, visible);
}

// The children of the window's own client object, as a screen reader walks them.
int DescribeElements(HWND window, bool drawnOnly)
{
    IAccessible* client = nullptr;
    HRESULT hr = AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT),
        IID_IAccessible, reinterpret_cast<void**>(&client));
    if (FAILED(hr) || !client) {
        Print("error\tno client object: AccessibleObjectFromWindow "
            + Hex(static_cast<unsigned long>(hr)));
        return 3;
    }
    long count = 0;
    hr = client->get_accChildCount(&count);
    int status = 0;
    for (long i = 1; SUCCEEDED(hr) && i <= count; ++i) {
        VARIANT id;
        VariantInit(&id);
        id.vt = VT_I4;
        id.lVal = i;
        IDispatch* dispatch = nullptr;
        IAccessible* child = nullptr;
        if (!drawnOnly && client->get_accChild(id, &dispatch) == S_OK && dispatch) {
            dispatch->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(&child));
            dispatch->Release();
        }
        HWND own = nullptr;
        if (child)
            WindowFromAccessibleObject(child, &own);

        const Said said = child ? Ask(child, CHILDID_SELF) : Ask(client, i);
        if (child)
            child->Release();
        Print("element\tchild=" + std::to_string(i) + "\thwnd="
            + (own ? Hex(reinterpret_cast<UINT_PTR>(own)) : std::string("0")) + said.fields);
        const int result = Verdict(said, !said.invisible);
        if (result > status)
            status = result;
    }
    if (FAILED(hr)) {
        Print("error\tget_accChildCount " + Hex(static_cast<unsigned long>(hr)));
        status = 3;
    }
    client->Release();
    return status;
}

// Events of the watched process, printed as they arrive, with their source: the window, the
// object id (OBJID_CLIENT is -4) and the child id.
const char* EventName(DWORD event)
{
    switch (event) {
    case EVENT_OBJECT_SHOW:
        return "show";
    case EVENT_OBJECT_HIDE:
        return "hide";
    case EVENT_OBJECT_REORDER:
        return "reorder";
    case EVENT_OBJECT_FOCUS:
        return "focus";
    case EVENT_OBJECT_SELECTION:
        return "selection";
    case EVENT_OBJECT_STATECHANGE:
        return "statechange";
    case EVENT_OBJECT_LOCATIONCHANGE:
        return "locationchange";
    case EVENT_OBJECT_NAMECHANGE:
        return "namechange";
    case EVENT_OBJECT_DESCRIPTIONCHANGE:
        return "descriptionchange";
    case EVENT_OBJECT_VALUECHANGE:
        return "valuechange";
    default:
        return nullptr;
    }
}

void CALLBACK Heard(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD, DWORD)
{
    const char* kind = EventName(event);
    if (!kind)
        return;
    std::string line = std::string("event\tkind=") + kind
        + "\thwnd=" + Hex(reinterpret_cast<UINT_PTR>(window)) + "\tobject=" + std::to_string(object)
        + "\tchild=" + std::to_string(child);
    // Only a window's own objects are asked what they say: asking the caret's or the scroll
    // bars' objects costs a cross-process call for each keystroke.
    IAccessible* source = nullptr;
    VARIANT id;
    VariantInit(&id);
    if ((object == OBJID_CLIENT || object == OBJID_WINDOW)
        && SUCCEEDED(AccessibleObjectFromEvent(window, object, child, &source, &id)) && source) {
        BSTR text = nullptr;
        std::wstring name, value;
        if (source->get_accName(id, &text) == S_OK)
            name = Take(text);
        text = nullptr;
        if (source->get_accValue(id, &text) == S_OK)
            value = Take(text);
        source->Release();
        line += "\tname=" + Escaped(name) + "\tvalue=" + Escaped(value);
    }
    VariantClear(&id);
    Print(line);
}

void Listen(HWND window, double seconds)
{
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_SHOW, EVENT_OBJECT_VALUECHANGE, nullptr,
        Heard, process, 0, WINEVENT_OUTOFCONTEXT);
    Print(hook ? "listening" : "error\tSetWinEventHook failed");
    const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(seconds * 1000);
    for (ULONGLONG now = GetTickCount64(); hook && now < end; now = GetTickCount64()) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now), QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&message);
    }
    if (hook)
        UnhookWinEvent(hook);
}

// A request of the client object, as a screen reader makes it.
struct Request {
    std::wstring op;
    long child = 0, x = 0, y = 0, direction = 0;
};

long Direction(const std::wstring& name)
{
    static const std::pair<const wchar_t*, long> names[]
        = { { L"next", NAVDIR_NEXT }, { L"previous", NAVDIR_PREVIOUS },
              { L"first", NAVDIR_FIRSTCHILD }, { L"last", NAVDIR_LASTCHILD }, { L"up", NAVDIR_UP },
              { L"down", NAVDIR_DOWN }, { L"left", NAVDIR_LEFT }, { L"right", NAVDIR_RIGHT } };
    for (const auto& [text, value] : names)
        if (name == text)
            return value;
    return 0;
}

// What a VARIANT answer names: a child id, the window of an object, or nothing.
std::string Named(VARIANT& found)
{
    std::string text;
    if (found.vt == VT_I4) {
        text = std::to_string(found.lVal);
    } else if (found.vt == VT_DISPATCH && found.pdispVal) {
        IAccessible* object = nullptr;
        HWND own = nullptr;
        if (SUCCEEDED(
                found.pdispVal->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(&object)))
            && object) {
            WindowFromAccessibleObject(object, &own);
            object->Release();
        }
        text = "hwnd=" + Hex(reinterpret_cast<UINT_PTR>(own));
    }
    VariantClear(&found);
    return text;
}

int Make(HWND window, const Request& request)
{
    IAccessible* client = nullptr;
    HRESULT hr = AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT),
        IID_IAccessible, reinterpret_cast<void**>(&client));
    if (FAILED(hr) || !client) {
        Print("error\tno client object: AccessibleObjectFromWindow "
            + Hex(static_cast<unsigned long>(hr)));
        return 3;
    }
    VARIANT child;
    VariantInit(&child);
    child.vt = VT_I4;
    child.lVal = request.child;
    VARIANT found;
    VariantInit(&found);
    std::string line = "answer\top=" + Utf8(request.op);
    if (request.op == L"hit")
        line += "\tat=" + std::to_string(request.x) + "," + std::to_string(request.y);
    else if (request.op != L"focus" && request.op != L"selection")
        line += "\tat=" + std::to_string(request.child);
    if (request.op == L"do") {
        hr = client->accDoDefaultAction(child);
    } else if (request.op == L"own-do") {
        IDispatch* dispatch = nullptr;
        IAccessible* own = nullptr;
        hr = client->get_accChild(child, &dispatch);
        if (hr == S_OK && dispatch) {
            hr = dispatch->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(&own));
            dispatch->Release();
        } else if (SUCCEEDED(hr)) {
            hr = E_NOINTERFACE; // a simple element has no object of its own
        }
        if (own) {
            VARIANT self;
            VariantInit(&self);
            self.vt = VT_I4;
            self.lVal = CHILDID_SELF;
            hr = own->accDoDefaultAction(self);
            own->Release();
        }
    } else if (request.op == L"navigate") {
        hr = client->accNavigate(request.direction, child, &found);
    } else if (request.op == L"hit") {
        hr = client->accHitTest(request.x, request.y, &found);
    } else if (request.op == L"select") {
        hr = client->accSelect(SELFLAG_TAKEFOCUS, child);
    } else if (request.op == L"focus") {
        hr = client->get_accFocus(&found);
    } else {
        hr = client->get_accSelection(&found);
    }
    Print(line + "\tresult=" + Hex(static_cast<unsigned long>(hr)) + "\tfound=" + Named(found));
    client->Release();
    return 0;
}

[[noreturn]] void Usage()
{
    Print("usage: msaa_probe.exe [--wait SECONDS] [--allow-unnamed] [--windows-only | "
          "--drawn-only | --texts] [--events SECONDS] [--do CHILD] [--own-do CHILD] [--navigate "
          "DIRECTION CHILD] [--hit X Y] [--select CHILD] [--focus] [--selection] TITLE");
    std::exit(64);
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    double wait = 5, events = 0;
    bool allowUnnamed = false, windowsOnly = false, drawnOnly = false, texts = false;
    std::wstring title;
    bool haveTitle = false;
    std::vector<Request> requests;
    for (int i = 1; i < argc; ++i) {
        const std::wstring arg = argv[i];
        Request request;
        request.op = arg.size() > 2 ? arg.substr(2) : arg;
        if ((arg == L"--do" || arg == L"--own-do" || arg == L"--select") && i + 1 < argc) {
            request.child = std::wcstol(argv[++i], nullptr, 10);
            requests.push_back(request);
        } else if (arg == L"--navigate" && i + 2 < argc && Direction(argv[i + 1])) {
            request.direction = Direction(argv[++i]);
            request.child = std::wcstol(argv[++i], nullptr, 10);
            requests.push_back(request);
        } else if (arg == L"--hit" && i + 2 < argc) {
            request.x = std::wcstol(argv[++i], nullptr, 10);
            request.y = std::wcstol(argv[++i], nullptr, 10);
            requests.push_back(request);
        } else if (arg == L"--focus" || arg == L"--selection") {
            requests.push_back(request);
        } else if (arg == L"--wait" && i + 1 < argc)
            wait = std::wcstod(argv[++i], nullptr);
        else if (arg == L"--events" && i + 1 < argc)
            events = std::wcstod(argv[++i], nullptr);
        else if (arg == L"--windows-only")
            windowsOnly = true;
        else if (arg == L"--drawn-only")
            drawnOnly = true;
        else if (arg == L"--texts")
            texts = true;
        else if (arg == L"--allow-unnamed")
            allowUnnamed = true;
        else if (!haveTitle) {
            title = arg;
            haveTitle = true;
        } else
            Usage();
    }
    if (!haveTitle)
        Usage();

    HWND window = nullptr;
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(wait * 1000);
    while (!(window = FindWindowW(nullptr, title.c_str())) && GetTickCount64() < deadline)
        Sleep(20);
    if (!window) {
        Print("error\tno top-level window titled " + Escaped(title));
        return 1;
    }

    if (!texts)
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    RECT client {};
    GetClientRect(window, &client);
    POINT origin { 0, 0 };
    ClientToScreen(window, &origin);
    Print("window\thwnd=" + Hex(reinterpret_cast<UINT_PTR>(window))
        + "\tclass=" + Escaped(ClassName(window)) + "\ttitle=" + Escaped(WindowText(window))
        + "\tclient=" + std::to_string(origin.x) + "," + std::to_string(origin.y) + ","
        + std::to_string(client.right) + "," + std::to_string(client.bottom)
        + "\tdpi=" + std::to_string(SystemDpi()));

    Found found;
    EnumChildWindows(window, Collect, reinterpret_cast<LPARAM>(&found));
    if (texts) {
        GUITHREADINFO thread {};
        thread.cbSize = sizeof thread;
        GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &thread);
        for (HWND child : found.children)
            DescribeText(child, thread.hwndFocus);
        return 0;
    }
    int status = 0;
    auto note = [&](int result) {
        if (result == 3 || (result == 2 && !allowUnnamed && status == 0))
            status = result;
    };
    for (HWND child : found.children)
        note(Describe(child));
    if (!windowsOnly)
        note(DescribeElements(window, drawnOnly));
    for (const Request& request : requests)
        note(Make(window, request));
    if (events > 0)
        Listen(window, events);
    CoUninitialize();
    return status;
}
