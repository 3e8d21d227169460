// Acts on a control of a top-level window from another process, as a screen reader or another
// program does, and prints the answer it got:
//
//   act_probe.exe press NAME TITLE        MSAA accDoDefaultAction, as a screen reader presses
//   act_probe.exe click NAME TITLE        a BN_CLICKED posted to the control's parent in its name
//   act_probe.exe focus NAME TITLE        MSAA accSelect(SELFLAG_TAKEFOCUS)
//   act_probe.exe value NAME TEXT TITLE   MSAA put_accValue
//
// NAME is the control's MSAA name, TITLE the window's title. Prints "answer=0x..." (the HRESULT,
// 0 for a posted click). Exit status: 0 acted (whatever the answer), 1 no such window or control.
#include <windows.h>

#include <oleacc.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

void Print(const std::string& line)
{
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line.data(), static_cast<DWORD>(line.size()),
        &written, nullptr);
}

BOOL CALLBACK Collect(HWND child, LPARAM found)
{
    reinterpret_cast<std::vector<HWND>*>(found)->push_back(child);
    return TRUE;
}

VARIANT Self()
{
    VARIANT self;
    VariantInit(&self);
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    return self;
}

// The child window whose own MSAA object has this name, and that object.
HWND FindControl(HWND window, const std::wstring& name, IAccessible** object)
{
    std::vector<HWND> children;
    EnumChildWindows(window, Collect, reinterpret_cast<LPARAM>(&children));
    for (HWND child : children) {
        IAccessible* accessible = nullptr;
        if (FAILED(AccessibleObjectFromWindow(child, static_cast<DWORD>(OBJID_CLIENT),
                IID_IAccessible, reinterpret_cast<void**>(&accessible)))
            || !accessible)
            continue;
        BSTR said = nullptr;
        const bool named = accessible->get_accName(Self(), &said) == S_OK && said
            && name == std::wstring(said, SysStringLen(said));
        SysFreeString(said);
        if (named) {
            *object = accessible;
            return child;
        }
        accessible->Release();
    }
    return nullptr;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    const std::wstring act = argc > 1 ? argv[1] : L"";
    const int needed = act == L"value" ? 5 : 4;
    if (argc != needed) {
        Print("usage: act_probe.exe press|click|focus NAME TITLE, or value NAME TEXT TITLE\n");
        return 1;
    }
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    HWND window = FindWindowW(nullptr, argv[argc - 1]);
    IAccessible* control = nullptr;
    HWND child = window ? FindControl(window, argv[2], &control) : nullptr;
    if (!child) {
        Print("no such control\n");
        return 1;
    }
    HRESULT answer = S_OK;
    if (act == L"press") {
        answer = control->accDoDefaultAction(Self());
    } else if (act == L"click") {
        PostMessageW(GetParent(child), WM_COMMAND,
            MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(child)), BN_CLICKED),
            reinterpret_cast<LPARAM>(child));
    } else if (act == L"focus") {
        answer = control->accSelect(SELFLAG_TAKEFOCUS, Self());
    } else if (act == L"value") {
        BSTR text = SysAllocString(argv[3]);
        answer = control->put_accValue(Self(), text);
        SysFreeString(text);
    } else {
        Print("unknown act\n");
        return 1;
    }
    control->Release();
    char line[32];
    std::snprintf(line, sizeof line, "answer=0x%08lx\n", static_cast<unsigned long>(answer));
    Print(line);
    return 0;
}
