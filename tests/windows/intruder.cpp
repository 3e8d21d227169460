// Another program on the same desktop that misbehaves towards a window: what the window tests do
// to the game from outside, besides a player's keys. Each mode does one thing a careless or
// hostile program can do and prints what it saw, one line per fact, in the probe's format
// (KIND, then KEY=VALUE fields separated by tabs):
//
//   intruder.exe clicks COUNT TITLE      with an error box up: COUNT clicks on OK and as many
//                                        on Play again posted as WM_COMMAND/BN_CLICKED, the
//                                        default action of both through MSAA (their own objects
//                                        and their child ids in the window's), a value put into
//                                        the try count and the keyboard focus asked for the
//                                        guess field, both through MSAA; then counts the boxes
//                                        for 3 s after the clicks and 3 s after the rest
//       posted  boxes=<before> most=<seen at most after the clicks>
//       result  boxes=<before> most=<seen at most> after=<at the end> action=<hr> ...
//   intruder.exe forge KIND TITLE        a window of this program's own, made a child of the
//                                        window, its user data set to 0x4141..., named in a
//                                        message sent to the window: KIND is click, change or
//                                        focus (WM_COMMAND with BN_CLICKED, EN_CHANGE or
//                                        EN_SETFOCUS) or draw (WM_DRAWITEM)
//       result  answered=1 ms=<how long the window took>
//   intruder.exe settext NAME LENGTH TITLE   WM_SETTEXT of LENGTH characters to the field
//                                        named NAME (as MSAA names it); waits up to 10 s
//       result  answered=<0 or 1> ms=<time> length=<the field's length after, or ?>
//   intruder.exe chars NAME COUNT TITLE  COUNT WM_CHAR posted to the field at once
//       result  posted=<count> ms=<time to post>
//   intruder.exe charcost NAME LENGTH COUNT [CODE [MESSAGE]]   the field set to LENGTH
//                                        characters, then COUNT messages sent one by one
//                                        (MESSAGE, default WM_CHAR; CODE its wParam, default
//                                        '7'): what one costs at that length
//       result  length=<after> us=<microseconds per message>
//   intruder.exe answer SECONDS TITLE    prints "ready", then waits up to SECONDS for the
//                                        keyboard focus of the window's thread to move (a key
//                                        pressed after "ready" answered)
//       answer  ms=<time from ready> focus=<class of the window that has it>
//   intruder.exe ping COUNT TITLE       COUNT WM_NULL sent to the window, one each 200 ms: how
//                                        long each waits for its answer
//       answer  ms=<time until answered>
//   intruder.exe grows NAME SECONDS TITLE   prints "ready", then waits up to SECONDS for the
//                                        field named NAME to change its length (a key typed
//                                        after "ready" put in)
//       answer  ms=<time from ready> length=<the field's length then>
//   intruder.exe getobject COUNT TITLE   COUNT WM_GETOBJECT requests for the client objects of
//                                        the window and its child windows, none collected;
//                                        then counts the answers still waiting in the session's
//                                        atom table and whether a new atom still fits there
//       result  asked=<count> answered=<non-zero answers> waiting=<atoms> room=<0 or 1>
//   intruder.exe arguments TITLE         every IAccessible method that takes a child id, on the
//                                        window's client object and each child window's, with
//                                        child ids that are not valid there
//       answer  object=<name> method=<method> child=<id> hr=<answer>
//
// A window is found by its exact title (waiting up to 10 s); a child window by its class and
// text, a field by the name MSAA gives it. Exit status: 0 the mode ran; 1 no such window or
// control; 2 the window did not answer in time (120 s); 64 usage.
#include "tests/windows/msaa_calls.h"
#include "tests/windows/tool_output.h"

#include <windows.h>

#include <oleacc.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::string Hr(HRESULT hr) { return Hex(static_cast<unsigned long>(hr)); }

[[noreturn]] void Fail(const std::string& why)
{
    Print("error\t" + why);
    std::exit(1);
}

double Milliseconds(ULONGLONG start) { return static_cast<double>(GetTickCount64() - start); }

std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", value);
    return text;
}

std::wstring ClassName(HWND window)
{
    wchar_t name[256] = {};
    GetClassNameW(window, name, 256);
    return name;
}

// A window's text, asked with a deadline: a window that does not answer gives "?".
std::wstring TextOf(HWND window, bool* answered = nullptr)
{
    DWORD_PTR length = 0;
    bool ok = SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, 5000, &length);
    std::wstring text(ok ? length + 1 : 0, L'\0');
    DWORD_PTR copied = 0;
    ok = ok
        && SendMessageTimeoutW(window, WM_GETTEXT, text.size(),
            reinterpret_cast<LPARAM>(text.data()), SMTO_NORMAL, 5000, &copied);
    if (answered)
        *answered = ok;
    if (!ok)
        return L"?";
    text.resize(copied);
    return text;
}

HWND FindTitled(const std::wstring& title)
{
    HWND window = nullptr;
    const ULONGLONG deadline = GetTickCount64() + 10000;
    while (!(window = FindWindowW(nullptr, title.c_str())) && GetTickCount64() < deadline)
        Sleep(20);
    if (!window)
        Fail("no top-level window titled " + Escaped(title));
    return window;
}

BOOL CALLBACK Collect(HWND child, LPARAM list)
{
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
    return TRUE;
}

std::vector<HWND> Children(HWND window)
{
    std::vector<HWND> found;
    EnumChildWindows(window, Collect, reinterpret_cast<LPARAM>(&found));
    return found;
}

// A child window's own client object, as a screen reader asks for it.
IAccessible* ObjectOf(HWND window)
{
    IAccessible* object = nullptr;
    if (FAILED(AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
            reinterpret_cast<void**>(&object))))
        return nullptr;
    return object;
}

VARIANT Id(long id)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = id;
    return v;
}

std::wstring NameOf(IAccessible* object, long child)
{
    BSTR name = nullptr;
    std::wstring out;
    if (object->get_accName(Id(child), &name) == S_OK && name)
        out.assign(name, SysStringLen(name));
    SysFreeString(name);
    return out;
}

// A child window by its class and its text, '&' marks left out.
HWND ChildByText(HWND window, const std::wstring& type, const std::wstring& text)
{
    for (HWND child : Children(window)) {
        std::wstring shown = TextOf(child);
        std::erase(shown, L'&');
        if (ClassName(child) == type && shown == text)
            return child;
    }
    Fail("no " + Escaped(type) + " " + Escaped(text));
}

HWND FieldNamed(HWND window, const std::wstring& name)
{
    for (HWND child : Children(window)) {
        if (ClassName(child) != L"Edit")
            continue;
        IAccessible* object = ObjectOf(child);
        const bool named = object && NameOf(object, CHILDID_SELF) == name;
        if (object)
            object->Release();
        if (named)
            return child;
    }
    Fail("no field named " + Escaped(name));
}

// The place of a control among the children of the window's client object.
long ChildIdNamed(IAccessible* client, const std::wstring& name, long role)
{
    long count = 0;
    client->get_accChildCount(&count);
    for (long i = 1; i <= count; ++i) {
        VARIANT said;
        VariantInit(&said);
        const bool match = NameOf(client, i) == name && client->get_accRole(Id(i), &said) == S_OK
            && said.vt == VT_I4 && said.lVal == role;
        VariantClear(&said);
        if (match)
            return i;
    }
    Fail("no child named " + Escaped(name));
}

struct BoxCount {
    DWORD thread;
    int boxes = 0;
};

BOOL CALLBACK CountBox(HWND window, LPARAM data)
{
    auto& count = *reinterpret_cast<BoxCount*>(data);
    if (GetWindowThreadProcessId(window, nullptr) == count.thread && IsWindowVisible(window)
        && ClassName(window) == L"#32770")
        ++count.boxes;
    return TRUE;
}

// The message boxes the window's thread shows now.
int Boxes(DWORD thread)
{
    BoxCount count { thread };
    EnumWindows(CountBox, reinterpret_cast<LPARAM>(&count));
    return count.boxes;
}

// The most boxes seen over a while.
int MostBoxes(DWORD thread, DWORD milliseconds)
{
    int most = Boxes(thread);
    for (DWORD waited = 0; waited < milliseconds; waited += 50) {
        Sleep(50);
        most = std::max(most, Boxes(thread));
    }
    return most;
}

int Clicks(HWND window, int count)
{
    const DWORD thread = GetWindowThreadProcessId(window, nullptr);
    const HWND ok = ChildByText(window, L"Button", L"OK");
    const HWND again = ChildByText(window, L"Button", L"Play again");
    const HWND tries = FieldNamed(window, L"Number of tries");
    const HWND guess = FieldNamed(window, L"Enter your value here");
    const int before = Boxes(thread);

    for (int i = 0; i < count; ++i)
        for (HWND button : { ok, again })
            PostMessageW(window, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                reinterpret_cast<LPARAM>(button));
    const int posted = MostBoxes(thread, 3000);
    Print("posted\tboxes=" + std::to_string(before) + "\tmost=" + std::to_string(posted));

    IAccessible* client = ObjectOf(window);
    IAccessible* okObject = ObjectOf(ok);
    IAccessible* againObject = ObjectOf(again);
    IAccessible* triesObject = ObjectOf(tries);
    IAccessible* guessObject = ObjectOf(guess);
    if (!client || !okObject || !againObject || !triesObject || !guessObject)
        Fail("MSAA gave no object");
    const HRESULT action = okObject->accDoDefaultAction(Id(CHILDID_SELF));
    const HRESULT childAction
        = client->accDoDefaultAction(Id(ChildIdNamed(client, L"OK", ROLE_SYSTEM_PUSHBUTTON)));
    const HRESULT againAction = againObject->accDoDefaultAction(Id(CHILDID_SELF));
    const HRESULT childAgainAction = client->accDoDefaultAction(
        Id(ChildIdNamed(client, L"Play again", ROLE_SYSTEM_PUSHBUTTON)));
    BSTR seven = SysAllocString(L"7");
    const HRESULT value = triesObject->put_accValue(Id(CHILDID_SELF), seven);
    SysFreeString(seven);
    const HRESULT focus = guessObject->accSelect(SELFLAG_TAKEFOCUS, Id(CHILDID_SELF));
    const HRESULT childFocus = client->accSelect(
        SELFLAG_TAKEFOCUS, Id(ChildIdNamed(client, L"Enter your value here", ROLE_SYSTEM_TEXT)));
    for (IAccessible* object : { client, okObject, againObject, triesObject, guessObject })
        object->Release();
    const int most = std::max(posted, MostBoxes(thread, 3000));

    GUITHREADINFO info {};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(thread, &info);
    Print("result\tboxes=" + std::to_string(before) + "\tmost=" + std::to_string(most)
        + "\tafter=" + std::to_string(Boxes(thread)) + "\taction=" + Hr(action) + "\tchild-action="
        + Hr(childAction) + "\tagain=" + Hr(againAction) + "\tchild-again=" + Hr(childAgainAction)
        + "\tvalue=" + Hr(value) + "\tfocus=" + Hr(focus) + "\tchild-focus=" + Hr(childFocus)
        + "\ttries=" + Escaped(TextOf(tries)) + "\tfocused=" + Escaped(ClassName(info.hwndFocus)));
    return 0;
}

int Forge(HWND window, const std::wstring& kind)
{
    // Made the window's child, with the identifier of OK and user data no program of the
    // window's process wrote.
    HWND forged = CreateWindowExW(0, L"BUTTON", L"", WS_CHILD, 0, 0, 10, 10, window,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDOK)), GetModuleHandleW(nullptr), nullptr);
    if (!forged)
        Fail("could not place a window in " + Hex(reinterpret_cast<UINT_PTR>(window)) + ": error "
            + std::to_string(GetLastError()));
    SetWindowLongPtrW(forged, GWLP_USERDATA, static_cast<LONG_PTR>(0x4141414141414141ULL));

    UINT message = WM_COMMAND;
    WPARAM w = 0;
    LPARAM l = reinterpret_cast<LPARAM>(forged);
    DRAWITEMSTRUCT item {};
    if (kind == L"click" || kind == L"change" || kind == L"focus") {
        const WORD code = kind == L"click" ? BN_CLICKED
            : kind == L"change"            ? EN_CHANGE
                                           : EN_SETFOCUS;
        w = MAKEWPARAM(IDOK, code);
    } else if (kind == L"draw") {
        // The system carries the structure across to the window's process.
        message = WM_DRAWITEM;
        w = IDOK;
        item.CtlType = ODT_BUTTON;
        item.CtlID = IDOK;
        item.itemAction = ODA_DRAWENTIRE;
        item.hwndItem = forged;
        item.rcItem = { 0, 0, 10, 10 };
        l = reinterpret_cast<LPARAM>(&item);
    } else {
        Fail("no such kind of forgery: " + Escaped(kind));
    }
    const ULONGLONG start = GetTickCount64();
    DWORD_PTR reply = 0;
    const bool answered = SendMessageTimeoutW(window, message, w, l, SMTO_NORMAL, 5000, &reply);
    const double ms = Milliseconds(start);
    DestroyWindow(forged);
    Print(std::string("result\tanswered=") + (answered ? "1" : "0") + "\tms=" + Number(ms));
    return 0;
}

int SetText(HWND window, const std::wstring& name, long length)
{
    const HWND field = FieldNamed(window, name);
    const std::wstring text(static_cast<std::size_t>(length), L'7');
    const ULONGLONG start = GetTickCount64();
    DWORD_PTR reply = 0;
    const bool answered = SendMessageTimeoutW(
        field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_NORMAL, 10000, &reply);
    const double ms = Milliseconds(start);
    DWORD_PTR now = 0;
    const bool measured
        = SendMessageTimeoutW(field, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, 5000, &now);
    Print(std::string("result\tanswered=") + (answered ? "1" : "0") + "\tms=" + Number(ms)
        + "\tlength=" + (measured ? std::to_string(now) : std::string("?")));
    return 0;
}

int Chars(HWND window, const std::wstring& name, long count)
{
    const HWND field = FieldNamed(window, name);
    const ULONGLONG start = GetTickCount64();
    long posted = 0;
    for (long i = 0; i < count; ++i)
        posted += PostMessageW(field, WM_CHAR, L'7', 1) ? 1 : 0;
    Print("result\tposted=" + std::to_string(posted) + "\tms=" + Number(Milliseconds(start)));
    return 0;
}

int CharCost(
    HWND window, const std::wstring& name, long length, long count, UINT message, WPARAM code)
{
    const HWND field = FieldNamed(window, name);
    const std::wstring text(static_cast<std::size_t>(length), L'7');
    DWORD_PTR reply = 0;
    SendMessageTimeoutW(
        field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_NORMAL, 60000, &reply);
    SendMessageTimeoutW(field, EM_SETSEL, length, length, SMTO_NORMAL, 5000, &reply);
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    for (long i = 0; i < count; ++i)
        SendMessageTimeoutW(field, message, code, 1, SMTO_NORMAL, 60000, &reply);
    QueryPerformanceCounter(&end);
    SendMessageTimeoutW(field, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, 5000, &reply);
    const double us = 1e6 * static_cast<double>(end.QuadPart - start.QuadPart)
        / static_cast<double>(frequency.QuadPart) / static_cast<double>(count);
    Print("result\tlength=" + std::to_string(reply) + "\tus=" + Number(us));
    return 0;
}

int Answer(HWND window, double seconds)
{
    const DWORD thread = GetWindowThreadProcessId(window, nullptr);
    auto focus = [thread] {
        GUITHREADINFO info {};
        info.cbSize = sizeof info;
        GetGUIThreadInfo(thread, &info);
        return info.hwndFocus;
    };
    const HWND before = focus();
    Print("ready");
    const ULONGLONG start = GetTickCount64();
    const ULONGLONG deadline = start + static_cast<ULONGLONG>(seconds * 1000);
    HWND now = before;
    while ((now = focus()) == before && GetTickCount64() < deadline)
        Sleep(5);
    Print("answer\tms=" + (now == before ? std::string("none") : Number(Milliseconds(start)))
        + "\tfocus=" + Escaped(ClassName(now)));
    return 0;
}

int Ping(HWND window, long count)
{
    for (long i = 0; i < count; ++i) {
        LARGE_INTEGER frequency, start, end;
        QueryPerformanceFrequency(&frequency);
        QueryPerformanceCounter(&start);
        DWORD_PTR reply = 0;
        const bool answered
            = SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &reply);
        QueryPerformanceCounter(&end);
        const double ms = 1e3 * static_cast<double>(end.QuadPart - start.QuadPart)
            / static_cast<double>(frequency.QuadPart);
        Print("answer\tms=" + (answered ? Number(ms) : std::string("none")));
        Sleep(200);
    }
    return 0;
}

int Grows(HWND window, const std::wstring& name, double seconds)
{
    const HWND field = FieldNamed(window, name);
    auto length = [field] {
        DWORD_PTR now = 0;
        return SendMessageTimeoutW(field, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, 60000, &now)
            ? static_cast<long long>(now)
            : -1;
    };
    const long long before = length();
    Print("ready");
    const ULONGLONG start = GetTickCount64();
    const ULONGLONG deadline = start + static_cast<ULONGLONG>(seconds * 1000);
    long long now = before;
    while ((now = length()) == before && GetTickCount64() < deadline)
        Sleep(1);
    Print("answer\tms=" + (now == before ? std::string("none") : Number(Milliseconds(start)))
        + "\tlength=" + std::to_string(now));
    return 0;
}

// Answers Wine's oleacc leaves in the session's atom table for a process: each names the
// process, the mapping that holds the marshalled object, and its size, until a client collects
// it.
int Waiting(DWORD process)
{
    wchar_t prefix[32];
    std::swprintf(prefix, 32, L"wine_oleacc:%08x:", static_cast<unsigned>(process));
    int waiting = 0;
    for (unsigned atom = 0xC000; atom <= 0xFFFF; ++atom) {
        wchar_t name[64] = {};
        if (GlobalGetAtomNameW(static_cast<ATOM>(atom), name, 64)
            && std::wstring_view(name).starts_with(prefix))
            ++waiting;
    }
    return waiting;
}

int GetObjects(HWND window, long count)
{
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    std::vector<HWND> windows = Children(window);
    windows.insert(windows.begin(), window);
    long answered = 0;
    for (long i = 0; i < count; ++i) {
        DWORD_PTR reply = 0;
        if (SendMessageTimeoutW(windows[static_cast<std::size_t>(i) % windows.size()], WM_GETOBJECT,
                0xffffffff, static_cast<LPARAM>(OBJID_CLIENT), SMTO_NORMAL, 5000, &reply)
            && reply)
            ++answered;
    }
    wchar_t test[64];
    std::swprintf(test, 64, L"intruder:%08lx:room", GetCurrentProcessId());
    const ATOM room = GlobalAddAtomW(test);
    if (room)
        GlobalDeleteAtom(room);
    Print("result\tasked=" + std::to_string(count) + "\tanswered=" + std::to_string(answered)
        + "\twaiting=" + std::to_string(Waiting(process)) + "\troom=" + (room ? "1" : "0"));
    return 0;
}

// One child id that is not valid, as a client may send it.
struct BadId {
    std::string label;
    VARIANT id;
};

std::vector<BadId> BadIds(long children)
{
    std::vector<BadId> ids;
    auto number = [&](long id) { ids.push_back({ std::to_string(id), Id(id) }); };
    number(-1);
    number(children + 1);
    number(children + 2);
    number(LONG_MAX);
    number(LONG_MIN);
    VARIANT empty;
    VariantInit(&empty);
    ids.push_back({ "empty", empty });
    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocString(L"1");
    ids.push_back({ "text", text });
    return ids;
}

int Arguments(HWND window)
{
    struct Target {
        std::wstring name;
        IAccessible* object;
        long children;
    };
    std::vector<Target> targets;
    if (IAccessible* client = ObjectOf(window)) {
        long count = 0;
        client->get_accChildCount(&count);
        targets.push_back({ L"window", client, count });
    }
    for (HWND child : Children(window))
        if (IAccessible* object = ObjectOf(child))
            targets.push_back(
                { ClassName(child) + L":" + NameOf(object, CHILDID_SELF), object, 0 });
    int answers = 0;
    for (const Target& target : targets) {
        for (BadId& bad : BadIds(target.children)) {
            for (const ChildIdCall& method : ChildIdCalls()) {
                Print("answer\tobject=" + Escaped(target.name) + "\tmethod=" + method.name
                    + "\tchild=" + bad.label + "\thr=" + Hr(method.call(target.object, bad.id)));
                ++answers;
            }
            VariantClear(&bad.id);
        }
        target.object->Release();
    }
    Print("result\tobjects=" + std::to_string(targets.size())
        + "\tanswers=" + std::to_string(answers));
    return 0;
}

[[noreturn]] void Usage()
{
    Print("usage: intruder.exe clicks COUNT | forge KIND | settext NAME LENGTH | chars NAME COUNT "
          "| charcost NAME LENGTH COUNT [CODE [MESSAGE]] | answer SECONDS | ping COUNT | grows "
          "NAME SECONDS | "
          "getobject COUNT | "
          "arguments  TITLE");
    std::exit(64);
}

int Run(int argc, wchar_t** argv)
{
    if (argc < 3)
        Usage();
    const std::wstring mode = argv[1];
    std::vector<std::wstring> args(argv + 2, argv + argc);
    const std::wstring title = args.back();
    args.pop_back();
    auto number = [&](std::size_t i) {
        if (i >= args.size())
            Usage();
        return std::wcstol(args[i].c_str(), nullptr, 10);
    };
    auto text = [&](std::size_t i) {
        if (i >= args.size())
            Usage();
        return args[i];
    };
    const HWND window = FindTitled(title);
    int status = 64;
    if (mode == L"clicks")
        status = Clicks(window, number(0));
    else if (mode == L"forge")
        status = Forge(window, text(0));
    else if (mode == L"settext")
        status = SetText(window, text(0), number(1));
    else if (mode == L"chars")
        status = Chars(window, text(0), number(1));
    else if (mode == L"charcost")
        status = CharCost(window, text(0), number(1), number(2),
            args.size() > 4 ? static_cast<UINT>(number(4)) : WM_CHAR,
            args.size() > 3 ? static_cast<WPARAM>(number(3)) : L'7');
    else if (mode == L"answer")
        status = Answer(window, std::wcstod(text(0).c_str(), nullptr));
    else if (mode == L"ping")
        status = Ping(window, number(0));
    else if (mode == L"grows")
        status = Grows(window, text(0), std::wcstod(text(1).c_str(), nullptr));
    else if (mode == L"getobject")
        status = GetObjects(window, number(0));
    else if (mode == L"arguments")
        status = Arguments(window);
    else
        Usage();
    return status;
}

struct Call {
    int argc;
    wchar_t** argv;
    int status = 2;
};

DWORD WINAPI RunCall(void* data)
{
    auto& call = *static_cast<Call*>(data);
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    call.status = Run(call.argc, call.argv);
    CoUninitialize();
    return 0;
}

} // namespace

// A window that hangs would hang its callers (cross-process MSAA calls wait for as long as it
// takes): the mode runs on a thread of its own, in the multithreaded apartment, and a mode that
// has not finished within two minutes (answer: its SECONDS and ten more) ends the program.
int wmain(int argc, wchar_t** argv)
{
    Call call { argc, argv };
    DWORD limit = 120000;
    if (argc > 3 && std::wstring_view(argv[1]) == L"answer")
        limit = std::max(limit, static_cast<DWORD>((std::wcstod(argv[2], nullptr) + 10) * 1000));
    if (argc > 4 && std::wstring_view(argv[1]) == L"grows")
        limit = std::max(limit, static_cast<DWORD>((std::wcstod(argv[3], nullptr) + 10) * 1000));
    HANDLE worker = CreateThread(nullptr, 0, RunCall, &call, 0, nullptr);
    if (WaitForSingleObject(worker, limit) != WAIT_OBJECT_0) {
        Print("error\tthe window did not answer within " + std::to_string(limit / 1000) + " s");
        ExitProcess(2);
    }
    return call.status;
}
