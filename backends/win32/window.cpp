// The system window behind a form.
#include "backends/win32/window.h"

#include "backends/win32/fonts.h"
#include "backends/win32/text.h"

#include <algorithm>
#include <unordered_map>

namespace win32 {

namespace {

    constexpr const wchar_t* kClassName = L"QuillarkForm";

    std::vector<FormWindow*> g_forms;

    // The windows this backend made, and what each is for: a form's, or a control's with the
    // system's procedure that it had before the control took it over (which the window needs
    // until its last message).
    struct Made {
        FormWindow* form = nullptr;
        ChildPeer* control = nullptr;
        WNDPROC system = nullptr;
    };
    // Never destroyed: the program's forms go while its statics are destroyed.
    std::unordered_map<HWND, Made>& g_made = *new std::unordered_map<HWND, Made>;
    // The form whose window is being made: its first messages come before its handle is known.
    FormWindow* g_creating = nullptr;

    Made* Find(HWND window)
    {
        const auto found = g_made.find(window);
        return found == g_made.end() ? nullptr : &found->second;
    }

    HINSTANCE Instance() { return GetModuleHandleW(nullptr); }

    // Input a control's window would handle by itself: none may reach it while a modal box is
    // up, from another program either (a text it sends is its own input).
    bool IsInput(UINT message)
    {
        return (message >= WM_KEYFIRST && message <= WM_KEYLAST)
            || (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST)
            || (message >= WM_CUT && message <= WM_UNDO) // cut, copy, paste, clear, undo
            || message == EM_UNDO || message == EM_REPLACESEL || message == BM_CLICK
            || (message == WM_SETTEXT && InSendMessage());
    }

    // The outer size of a window whose client area is width x height.
    SIZE OuterSize(DWORD style, int width, int height)
    {
        RECT r { 0, 0, width, height };
        AdjustWindowRectEx(&r, style, FALSE, 0);
        return { r.right - r.left, r.bottom - r.top };
    }

} // namespace

ChildPeer* ChildPeer::Of(HWND child)
{
    const Made* made = child ? Find(child) : nullptr;
    return made ? made->control : nullptr;
}

void ChildPeer::Register(HWND child)
{
    m_window = child;
    Made& made = g_made[child];
    made.control = this;
    made.system = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(child, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ChildPeer::Procedure)));
}

void ChildPeer::Forget()
{
    if (Made* made = Find(m_window))
        made->control = nullptr;
}

LRESULT ChildPeer::System(UINT message, WPARAM w, LPARAM l) const
{
    return CallWindowProcW(Find(m_window)->system, m_window, message, w, l);
}

// A control's window: the system's own procedure, but screen readers are answered from the
// control's description, and the control sees each message first.
LRESULT CALLBACK ChildPeer::Procedure(HWND window, UINT message, WPARAM w, LPARAM l)
{
    Made* made = Find(window);
    if (!made)
        return DefWindowProcW(window, message, w, l);
    const WNDPROC system = made->system;
    ChildPeer* peer = made->control;
    if (peer && IsInput(message) && !peer->Owner().Reachable())
        return 0;
    if (message == WM_GETOBJECT) {
        LRESULT answer = 0;
        backend::HandleEvent([&] { answer = accessibility::AnswerForControl(window, w, l); });
        if (answer)
            return answer;
    } else if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(system));
        g_made.erase(window);
        return CallWindowProcW(system, window, message, w, l);
    }
    if (LRESULT result = 0; peer && peer->Intercept(message, w, l, result))
        return result;
    return CallWindowProcW(system, window, message, w, l);
}

FormWindow::FormWindow(backend::Window& owner)
    : m_owner(owner)
{
    static const ATOM registered = [] {
        WNDCLASSEXW type {};
        type.cbSize = sizeof type;
        type.lpfnWndProc = Procedure;
        type.hInstance = Instance();
        type.hIcon = LoadIconW(Instance(), L"MAINICON");
        type.hIconSm = static_cast<HICON>(LoadImageW(Instance(), L"MAINICON", IMAGE_ICON,
            GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
        type.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        type.lpszClassName = kClassName;
        return RegisterClassExW(&type);
    }();
    (void)registered;
    m_background = CreateSolidBrush(ColorOf(m_color));
    const SIZE outer = OuterSize(Style(), m_clientWidth, m_clientHeight);
    g_creating = this;
    CreateWindowExW(0, kClassName, L"", Style(), m_left, m_top, outer.cx, outer.cy, nullptr,
        nullptr, Instance(), nullptr);
    g_creating = nullptr;
    g_forms.push_back(this);
}

FormWindow::~FormWindow()
{
    std::erase(g_forms, this);
    // Messages sent while the window goes find no form any more.
    g_made.erase(m_handle);
    DestroyWindow(m_handle);
    DeleteObject(m_background);
}

FormWindow* FormWindow::Of(HWND window)
{
    const Made* made = window ? Find(GetAncestor(window, GA_ROOT)) : nullptr;
    return made ? made->form : nullptr;
}

const std::vector<FormWindow*>& FormWindow::All() { return g_forms; }

DWORD FormWindow::Style() const
{
    const DWORD fixed = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    return (m_sizeable ? WS_OVERLAPPEDWINDOW : fixed) | WS_CLIPCHILDREN;
}

// The window's position is that of its frame's top-left corner; its size follows the client
// area the layer asks for.
void FormWindow::PlaceFrame()
{
    const SIZE outer = OuterSize(Style(), m_clientWidth, m_clientHeight);
    SetWindowPos(m_handle, nullptr, m_left, m_top, outer.cx, outer.cy,
        SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void FormWindow::SetCaption(const std::string& caption)
{
    SetWindowTextW(m_handle, Wide(caption).c_str());
}

void FormWindow::SetPosition(int left, int top)
{
    m_left = left;
    m_top = top;
    PlaceFrame();
}

void FormWindow::SetClientSize(int width, int height)
{
    m_clientWidth = width;
    m_clientHeight = height;
    PlaceFrame();
}

// The system's frame for the window's style, as it sizes the window by it.
backend::FrameExtents FormWindow::Frame() const
{
    RECT r { 0, 0, 0, 0 };
    AdjustWindowRectEx(&r, Style(), FALSE, 0);
    return { -r.left, -r.top, r.right, r.bottom };
}

void FormWindow::SetColor(TColor color)
{
    m_color = color;
    DeleteObject(m_background);
    m_background = CreateSolidBrush(ColorOf(color));
    InvalidateRect(m_handle, nullptr, TRUE);
}

void FormWindow::SetSizeable(bool sizeable, int minimumWidth, int minimumHeight)
{
    m_sizeable = sizeable;
    m_minimumWidth = minimumWidth;
    m_minimumHeight = minimumHeight;
    SetWindowLongPtrW(m_handle, GWL_STYLE, static_cast<LONG_PTR>(Style()));
    PlaceFrame();
}

void FormWindow::Show()
{
    m_showing = true;
    ShowWindow(m_handle, SW_SHOWNORMAL);
    UpdateWindow(m_handle);
}

void FormWindow::Hide()
{
    m_showing = false;
    ShowWindow(m_handle, SW_HIDE);
}

bool FormWindow::HasKeyboard() const
{
    HWND focus = GetFocus();
    return focus && (focus == m_handle || IsChild(m_handle, focus));
}

TRect FormWindow::ScreenBounds() const
{
    POINT origin { 0, 0 };
    ClientToScreen(m_handle, &origin);
    RECT client {};
    GetClientRect(m_handle, &client);
    return { origin.x, origin.y, client.right, client.bottom };
}

void FormWindow::Invalidate(const TRect& area)
{
    RECT r { area.left, area.top, area.left + area.width, area.top + area.height };
    InvalidateRect(m_handle, &r, TRUE);
}

void FormWindow::Join(backend::Control& owner, HWND window)
{
    m_members.push_back({ &owner, window });
}

void FormWindow::Leave(backend::Control& owner)
{
    std::erase_if(m_members, [&owner](const Member& member) { return member.owner == &owner; });
}

void FormWindow::Adopt(DrawnPeer* peer) { m_drawn.push_back(peer); }

void FormWindow::Release(DrawnPeer* peer) { std::erase(m_drawn, peer); }

void FormWindow::Paint()
{
    PAINTSTRUCT paint;
    HDC context = BeginPaint(m_handle, &paint);
    for (DrawnPeer* peer : m_drawn)
        peer->Paint(context);
    EndPaint(m_handle, &paint);
}

LRESULT CALLBACK FormWindow::Procedure(HWND handle, UINT message, WPARAM w, LPARAM l)
{
    // Known from the moment its making begins; a creation message sent by another program (whose
    // creation parameters would be anything) makes nothing known.
    if (message == WM_NCCREATE && g_creating && !g_creating->m_handle && !Find(handle)) {
        g_creating->m_handle = handle;
        g_made[handle].form = g_creating;
    }
    const Made* made = Find(handle);
    FormWindow* window = made ? made->form : nullptr;
    if (!window)
        return DefWindowProcW(handle, message, w, l);
    // No exception may cross the system: the layer's catch-all shows it in the error box here.
    LRESULT result = 0;
    backend::HandleEvent([&] { result = window->Handle(message, w, l); });
    return result;
}

LRESULT FormWindow::Handle(UINT message, WPARAM w, LPARAM l)
{
    switch (message) {
    case WM_ERASEBKGND: {
        RECT client;
        GetClientRect(m_handle, &client);
        FillRect(reinterpret_cast<HDC>(w), &client, m_background);
        return 1;
    }
    case WM_PAINT:
        Paint();
        return 0;
    case WM_COMMAND:
        if (ChildPeer* child = ChildPeer::Of(reinterpret_cast<HWND>(l)))
            child->Notified(HIWORD(w));
        return 0;
    case WM_DRAWITEM: {
        const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(l);
        if (ChildPeer* child = ChildPeer::Of(item.hwndItem))
            child->Draw(item);
        return TRUE;
    }
    case WM_ACTIVATE:
        // Activation gives the keyboard to the active control, also after the error box.
        if (LOWORD(w) != WA_INACTIVE && !HIWORD(w)) {
            m_owner.Activated();
            return 0;
        }
        break;
    case WM_SETFOCUS:
        m_owner.Activated();
        return 0;
    case WM_CLOSE:
        m_owner.CloseRequested();
        return 0;
    case WM_GETOBJECT:
        if (LRESULT answer = accessibility::AnswerForForm(m_handle, w, l))
            return answer;
        break;
    case accessibility::kAnnounce:
    case accessibility::kDoAction:
        accessibility::Posted(m_handle, message, w);
        return 0;
    case WM_GETMINMAXINFO:
        if (m_handle) {
            auto& limits = *reinterpret_cast<MINMAXINFO*>(l);
            const SIZE minimum = m_sizeable ? OuterSize(Style(), m_minimumWidth, m_minimumHeight)
                                            : OuterSize(Style(), m_clientWidth, m_clientHeight);
            limits.ptMinTrackSize = { minimum.cx, minimum.cy };
            if (!m_sizeable)
                limits.ptMaxTrackSize = limits.ptMinTrackSize;
            return 0;
        }
        break;
    }
    return DefWindowProcW(m_handle, message, w, l);
}

std::unique_ptr<backend::ControlPeer> FormWindow::CreateLabel(backend::Label& label)
{
    return NewLabelPeer(*this, label);
}

std::unique_ptr<backend::FieldPeer> FormWindow::CreateField(backend::Field& field)
{
    return NewFieldPeer(*this, field);
}

std::unique_ptr<backend::ControlPeer> FormWindow::CreateShape(backend::Shape& shape)
{
    return NewShapePeer(*this, shape);
}

std::unique_ptr<backend::ControlPeer> FormWindow::CreateButton(backend::Button& button)
{
    return NewButtonPeer(*this, button);
}

} // namespace win32
