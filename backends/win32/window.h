// The system window behind a form: a window of the program's own class whose client area holds
// the native fields and buttons and draws the labels and shapes itself.
#pragma once

#include "components/backend.h"

#include <windows.h>

#include <vector>

namespace win32 {

// A control drawn by the form's window (labels and shapes have no window of their own).
class DrawnPeer : public backend::ControlPeer {
public:
    virtual void Paint(HDC context) = 0;
};

// A control with a child window of its own: the form's window passes it the notifications and
// drawing requests that the system sends about it.
class ChildPeer {
public:
    virtual ~ChildPeer() = default;
    virtual void Notified(WORD /*code*/) { }
    virtual void Draw(const DRAWITEMSTRUCT& /*item*/) { }
    virtual backend::Control& Owner() const = 0;
    HWND Window() const { return m_window; }
    // The peer of a window this backend made for a control, or null for any other window:
    // what a window's user data or properties say is never taken on trust, since every program
    // on the desktop may write them, and may place windows of its own in the form's.
    static ChildPeer* Of(HWND child);

protected:
    // Ties the window to this peer; the window answers screen readers for its control.
    void Register(HWND child);
    // Unties it before the window goes: messages sent meanwhile find no control.
    void Forget();
    // A message for the control's window before the system's procedure has it; true when it was
    // handled here, with its result.
    virtual bool Intercept(UINT /*message*/, WPARAM /*w*/, LPARAM /*l*/, LRESULT& /*result*/)
    {
        return false;
    }
    // The system's own procedure of the window.
    LRESULT System(UINT message, WPARAM w, LPARAM l) const;

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM w, LPARAM l);
    HWND m_window = nullptr;
};

class FormWindow final : public backend::WindowPeer {
public:
    explicit FormWindow(backend::Window& owner);
    ~FormWindow() override;
    FormWindow(const FormWindow&) = delete;
    FormWindow& operator=(const FormWindow&) = delete;

    HWND Handle() const { return m_handle; }
    backend::Window& Owner() const { return m_owner; }
    // The form whose window (or a child of it) a message is for, or null: only a form this
    // backend made.
    static FormWindow* Of(HWND window);
    // Every form's window, in the order they were made.
    static const std::vector<FormWindow*>& All();

    // The window's controls, in the layer's order: the owner of each, and its own window if it
    // has one.
    struct Member {
        backend::Control* owner;
        HWND window; // null for a drawn control
    };
    const std::vector<Member>& Members() const { return m_members; }
    void Join(backend::Control& owner, HWND window);
    void Leave(backend::Control& owner);

    // For the drawn controls.
    void Invalidate(const TRect& area);
    void Adopt(DrawnPeer* peer);
    void Release(DrawnPeer* peer);

    // backend::WindowPeer
    void SetCaption(const std::string& caption) override;
    void SetPosition(int left, int top) override;
    void SetClientSize(int width, int height) override;
    backend::FrameExtents Frame() const override;
    void SetColor(TColor color) override;
    void SetSizeable(bool sizeable, int minimumWidth, int minimumHeight) override;
    void Show() override;
    void Hide() override;
    bool Showing() const override { return m_showing; }
    bool HasKeyboard() const override;
    TRect ScreenBounds() const override;
    std::unique_ptr<backend::ControlPeer> CreateLabel(backend::Label& label) override;
    std::unique_ptr<backend::FieldPeer> CreateField(backend::Field& field) override;
    std::unique_ptr<backend::ControlPeer> CreateShape(backend::Shape& shape) override;
    std::unique_ptr<backend::ControlPeer> CreateButton(backend::Button& button) override;

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM w, LPARAM l);
    LRESULT Handle(UINT message, WPARAM w, LPARAM l);
    void Paint();
    DWORD Style() const;
    void PlaceFrame();

    backend::Window& m_owner;
    HWND m_handle = nullptr;
    HBRUSH m_background = nullptr;
    TColor m_color = clBtnFace;
    int m_left = 0, m_top = 0, m_clientWidth = 100, m_clientHeight = 100;
    int m_minimumWidth = 0, m_minimumHeight = 0;
    bool m_sizeable = false;
    bool m_showing = false;
    std::vector<DrawnPeer*> m_drawn;
    std::vector<Member> m_members;
};

// What the windows ask of the screen-reader side (accessibility.cpp).
namespace accessibility {
    // Messages the form's window posts to itself: work that must wait until the current
    // handler has finished (a changed message line, a client's click).
    constexpr UINT kAnnounce = WM_APP + 1; // w: the control's number
    constexpr UINT kDoAction = WM_APP + 2; // w: the control's number

    // The answer to WM_GETOBJECT for the form's window, or for one of its controls' windows;
    // 0 when the system's own answer will do.
    LRESULT AnswerForForm(HWND form, WPARAM flags, LPARAM object);
    LRESULT AnswerForControl(HWND control, WPARAM flags, LPARAM object);

    // The form's window runs the work posted above.
    void Posted(HWND form, UINT message, WPARAM w);

    // The sink that passes the layer's changes on as WinEvents.
    ::accessibility::Sink& Events();
} // namespace accessibility

// The peers behind each kind of control (label.cpp, field.cpp, shape.cpp, button.cpp).
std::unique_ptr<backend::ControlPeer> NewLabelPeer(FormWindow& window, backend::Label& label);
std::unique_ptr<backend::FieldPeer> NewFieldPeer(FormWindow& window, backend::Field& field);
std::unique_ptr<backend::ControlPeer> NewShapePeer(FormWindow& window, backend::Shape& shape);
std::unique_ptr<backend::ControlPeer> NewButtonPeer(FormWindow& window, backend::Button& button);

} // namespace win32
