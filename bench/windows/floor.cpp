// The floor of the Windows benchmark: the game's window in plain Win32 with no layer and no game.
// One 433x225 client window at 248,173 (its outer corner) holding the same controls: four labels
// (STATIC, each just before the field it names in z-order, so MSAA names the fields after
// them), the guess and try-count fields (EDIT), OK, Play again and Close (BUTTON), and the
// indicator, a white circle the window draws itself. Fonts: "MS Sans Serif", 11 px for the
// window, 19 px bold for the heading. What it costs to start, hold and idle is the least a
// Win32 realisation of the window can cost.
//
// Enough behaviour for the tests that drive it under Wine: the dialog keyboard (IsDialogMessage:
// Tab, Enter to OK, Alt+letters), OK shows the error box the game shows for text that is no
// number, with the guess field's text; Close and the title bar's close box end the program with
// exit code 0. The box's title is the program's name as the game's would be ("Quillark_floor").
#include <windows.h>

#include <cstddef>
#include <string>

namespace {

constexpr int kClientWidth = 433;
constexpr int kClientHeight = 225;
constexpr int kLeft = 248;
constexpr int kTop = 173;
constexpr const wchar_t* kTitle = L"Quillark v1.01";
constexpr const wchar_t* kBoxTitle = L"Quillark_floor";

// OK is IDOK: the dialog keyboard sends IDOK for Enter in a field.
enum Id { kOk = IDOK, kGuess = 100, kTries, kPlayAgain, kClose };

struct Child {
    const wchar_t* cls;
    const wchar_t* text;
    DWORD style;
    int id;
    int x, y, w, h;
    bool heading;
};

// In z-order, which is also the Tab order: each label before the field it names.
constexpr Child kChildren[] = {
    { L"STATIC", L"Guess a number between 0 - 100", SS_LEFT, 0, 64, 24, 310, 24, true },
    { L"STATIC", L"by the Quillark team", SS_LEFT, 0, 160, 56, 110, 13, false },
    { L"STATIC", L"Enter your value here", SS_LEFT, 0, 80, 112, 101, 13, false },
    { L"EDIT", L"", WS_TABSTOP | WS_GROUP | ES_AUTOHSCROLL, kGuess, 80, 88, 65, 21, false },
    { L"STATIC", L"Number of tries", SS_LEFT, 0, 296, 112, 71, 13, false },
    { L"EDIT", L"0", ES_AUTOHSCROLL, kTries, 296, 88, 65, 21, false },
    { L"BUTTON", L"&OK", WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, kOk, 64, 168, 73, 25, false },
    { L"BUTTON", L"&Play again", WS_TABSTOP | BS_PUSHBUTTON, kPlayAgain, 176, 168, 89, 25, false },
    { L"BUTTON", L"&Close", WS_TABSTOP | BS_PUSHBUTTON, kClose, 304, 168, 73, 25, false },
};

HFONT g_font = nullptr;
HFONT g_heading = nullptr;
HWND g_focus = nullptr;

HFONT Font(int height, int weight)
{
    return CreateFontW(-height, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
        OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
        L"MS Sans Serif");
}

void CreateChildren(HWND window, HINSTANCE instance)
{
    for (const Child& c : kChildren) {
        const DWORD edge = c.cls[0] == L'E' ? WS_EX_CLIENTEDGE : 0;
        HWND child = CreateWindowExW(edge, c.cls, c.text, WS_CHILD | WS_VISIBLE | c.style, c.x, c.y,
            c.w, c.h, window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(c.id)), instance,
            nullptr);
        SendMessageW(
            child, WM_SETFONT, reinterpret_cast<WPARAM>(c.heading ? g_heading : g_font), FALSE);
        if (c.id == kGuess)
            g_focus = child;
    }
}

void ShowErrorBox(HWND window)
{
    wchar_t text[256] = {};
    GetDlgItemTextW(window, kGuess, text, 256);
    const std::wstring message = L"'" + std::wstring(text) + L"' is not a valid integer value.";
    MessageBoxW(window, message.c_str(), kBoxTitle, MB_OK | MB_ICONSTOP);
}

void Paint(HWND window)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    HGDIOBJ brush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
    HGDIOBJ pen = SelectObject(dc, GetStockObject(BLACK_PEN));
    Ellipse(dc, 208, 88, 208 + 25, 88 + 25);
    SelectObject(dc, pen);
    SelectObject(dc, brush);
    EndPaint(window, &ps);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        CreateChildren(window, reinterpret_cast<CREATESTRUCTW*>(lParam)->hInstance);
        return 0;
    case WM_PAINT:
        Paint(window);
        return 0;
    case WM_ACTIVATE:
        // Back to the control that had the focus (at first the guess field), also after the box.
        if (LOWORD(wParam) == WA_INACTIVE) {
            HWND focus = GetFocus();
            if (focus && IsChild(window, focus))
                g_focus = focus;
        } else if (g_focus) {
            SetFocus(g_focus);
        }
        return 0;
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED || HIWORD(wParam) == 0) {
            if (LOWORD(wParam) == kOk)
                ShowErrorBox(window);
            else if (LOWORD(wParam) == kClose)
                DestroyWindow(window);
        }
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show)
{
    g_font = Font(11, FW_NORMAL);
    g_heading = Font(19, FW_BOLD);

    WNDCLASSEXW wc {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.hIcon = static_cast<HICON>(LoadImageW(instance, L"MAINICON", IMAGE_ICON, 32, 32, 0));
    wc.hIconSm = static_cast<HICON>(LoadImageW(instance, L"MAINICON", IMAGE_ICON, 16, 16, 0));
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = L"QuillarkFloor";
    if (!RegisterClassExW(&wc))
        return 1;

    const DWORD style = WS_OVERLAPPEDWINDOW;
    RECT outer { 0, 0, kClientWidth, kClientHeight };
    AdjustWindowRectEx(&outer, style, FALSE, 0);
    HWND window = CreateWindowExW(0, wc.lpszClassName, kTitle, style, kLeft, kTop,
        outer.right - outer.left, outer.bottom - outer.top, nullptr, nullptr, instance, nullptr);
    if (!window)
        return 1;
    ShowWindow(window, show);
    UpdateWindow(window);

    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (IsDialogMessageW(window, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    DeleteObject(g_font);
    DeleteObject(g_heading);
    return static_cast<int>(msg.wParam);
}
