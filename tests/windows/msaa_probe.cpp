// Reads what MSAA (oleacc) reports of every control of a top-level window, the way a screen
// reader on Windows would, from another process. The window tests' way to read what the
// controls hold: their names, roles, values, states and places.
//
//   msaa_probe.exe [--wait SECONDS] [--allow-unnamed] TITLE
//
// Finds the top-level window whose title is TITLE (waiting up to --wait seconds, default 5),
// then prints one line for it and one for each of its child windows (all depths, in z-order):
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
// Exit status: 0 all well; 1 no such window; 2 a visible control has no name (unless
// --allow-unnamed: a message box's icon, for one, has none); 3 MSAA failed for a control.
// Each child is asked directly (AccessibleObjectFromWindow(child, OBJID_CLIENT)): Wine's
// objects reached through AccessibleChildren of the window answer nothing.
#include <windows.h>

#include <oleacc.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

namespace {

std::string Utf8(const std::wstring& text)
{
    if (text.empty())
        return {};
    const int size = WideCharToMultiByte(
        CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(
        CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

std::string Escaped(const std::wstring& text)
{
    std::string out;
    for (char c : Utf8(text)) {
        if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\\')
            out += "\\\\";
        else
            out += c;
    }
    return out;
}

std::string Hex(unsigned long long value)
{
    char text[32];
    std::snprintf(text, sizeof text, "0x%llx", value);
    return text;
}

void Print(const std::string& line)
{
    const std::string out = line + "\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), out.data(), static_cast<DWORD>(out.size()), &written,
        nullptr);
}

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

// One control's line; returns 0, 2 (visible and unnamed) or 3 (MSAA failed).
int Describe(HWND child)
{
    const bool visible = IsWindowVisible(child);
    std::string line = "control\thwnd=" + Hex(reinterpret_cast<UINT_PTR>(child))
        + "\tclass=" + Escaped(ClassName(child)) + "\tid=" + std::to_string(GetDlgCtrlID(child))
        + "\tvisible=" + (visible ? "1" : "0");
    IAccessible* object = nullptr;
    HRESULT hr = AccessibleObjectFromWindow(child, static_cast<DWORD>(OBJID_CLIENT),
        IID_IAccessible, reinterpret_cast<void**>(&object));
    if (FAILED(hr) || !object) {
        Print(line
            + "\tname=\trole=?\tvalue=\tstate=?\tlocation=?\terror=AccessibleObjectFromWindow "
            + Hex(static_cast<unsigned long>(hr)));
        return 3;
    }
    VARIANT self;
    VariantInit(&self);
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    std::string errors;
    auto failed = [&](const char* what, HRESULT result) {
        errors += std::string(errors.empty() ? "" : " ") + what + " "
            + Hex(static_cast<unsigned long>(result));
    };

    BSTR bstr = nullptr;
    std::wstring name;
    hr = object->get_accName(self, &bstr);
    if (hr == S_OK)
        name = Take(bstr);
    else if (FAILED(hr))
        failed("get_accName", hr);

    std::string role = "?";
    VARIANT value;
    VariantInit(&value);
    hr = object->get_accRole(self, &value);
    if (SUCCEEDED(hr) && value.vt == VT_I4) {
        wchar_t text[128] = {};
        GetRoleTextW(static_cast<DWORD>(value.lVal), text, 128);
        role = Escaped(text);
    } else if (FAILED(hr)) {
        failed("get_accRole", hr);
    }
    VariantClear(&value);

    std::wstring text;
    bstr = nullptr;
    hr = object->get_accValue(self, &bstr);
    if (hr == S_OK)
        text = Take(bstr);

    std::string state = "?";
    VariantInit(&value);
    hr = object->get_accState(self, &value);
    if (SUCCEEDED(hr) && value.vt == VT_I4) {
        const DWORD flags = static_cast<DWORD>(value.lVal);
        state = Hex(flags) + Escaped(StateNames(flags));
    } else if (FAILED(hr)) {
        failed("get_accState", hr);
    }
    VariantClear(&value);

    std::string location = "?";
    long x = 0, y = 0, w = 0, h = 0;
    hr = object->accLocation(&x, &y, &w, &h, self);
    if (SUCCEEDED(hr))
        location = std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(w) + ","
            + std::to_string(h);
    else
        failed("accLocation", hr);
    object->Release();

    line += "\tname=" + Escaped(name) + "\trole=" + role + "\tvalue=" + Escaped(text)
        + "\tstate=" + state + "\tlocation=" + location;
    if (!errors.empty())
        line += "\terror=" + errors;
    Print(line);
    if (role == "?" || state == "?" || location == "?")
        return 3;
    return visible && name.empty() ? 2 : 0;
}

[[noreturn]] void Usage()
{
    Print("usage: msaa_probe.exe [--wait SECONDS] [--allow-unnamed] TITLE");
    std::exit(64);
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    double wait = 5;
    bool allowUnnamed = false;
    std::wstring title;
    bool haveTitle = false;
    for (int i = 1; i < argc; ++i) {
        const std::wstring arg = argv[i];
        if (arg == L"--wait" && i + 1 < argc)
            wait = std::wcstod(argv[++i], nullptr);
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
    int status = 0;
    for (HWND child : found.children) {
        const int result = Describe(child);
        if (result == 3 || (result == 2 && !allowUnnamed && status == 0))
            status = result;
    }
    CoUninitialize();
    return status;
}
