// What the controls' native sides share on Windows: those the form's window draws itself (labels
// and shapes), and those with a child window of their own (fields and buttons).
#pragma once

#include "backends/win32/fonts.h"
#include "backends/win32/window.h"

namespace win32 {

// A control the form's window paints: its place in the window's colour, then the control.
template <class Owner> class Drawn : public DrawnPeer {
public:
    Drawn(FormWindow& window, Owner& owner)
        : m_window(window)
        , m_owner(owner)
    {
        window.Adopt(this);
        window.Join(owner, nullptr);
    }
    ~Drawn() override
    {
        m_window.Leave(m_owner);
        m_window.Release(this);
        m_window.Invalidate(m_bounds);
    }
    void SetBounds(const TRect& bounds) override
    {
        m_window.Invalidate(m_bounds);
        m_bounds = bounds;
        m_window.Invalidate(m_bounds);
    }
    void SetVisible(bool visible) override
    {
        m_visible = visible;
        m_window.Invalidate(m_bounds);
    }
    void Repaint() override { m_window.Invalidate(m_bounds); }
    void TakeFocus() override { }
    bool HasFocus() const override { return false; }
    void Paint(HDC context) override
    {
        if (!m_visible)
            return;
        RECT area { m_bounds.left, m_bounds.top, m_bounds.left + m_bounds.width,
            m_bounds.top + m_bounds.height };
        HBRUSH background = CreateSolidBrush(ColorOf(m_owner.Background()));
        FillRect(context, &area, background);
        DeleteObject(background);
        PaintControl(context, area);
    }

protected:
    virtual void PaintControl(HDC context, const RECT& area) = 0;

    FormWindow& m_window;
    Owner& m_owner;
    TRect m_bounds;
    bool m_visible = true;
};

// A control with a window of its own, a child of the form's.
template <class Base, class Kind> class Child : public Base, public ChildPeer {
public:
    ~Child() override
    {
        m_window.Leave(m_owner);
        // Notifications sent while the window goes find no control any more.
        Forget();
        DestroyWindow(m_handle);
    }
    void SetBounds(const TRect& b) override
    {
        MoveWindow(m_handle, b.left, b.top, b.width, b.height, TRUE);
    }
    void SetVisible(bool visible) override { ShowWindow(m_handle, visible ? SW_SHOWNA : SW_HIDE); }
    void Repaint() override { InvalidateRect(m_handle, nullptr, TRUE); }
    void TakeFocus() override { SetFocus(m_handle); }
    bool HasFocus() const override { return GetFocus() == m_handle; }
    backend::Control& Owner() const override { return m_owner; }

protected:
    Child(FormWindow& window, Kind& owner)
        : m_window(window)
        , m_owner(owner)
    {
    }
    void Create(const wchar_t* type, DWORD style, DWORD extended)
    {
        m_handle = CreateWindowExW(extended, type, L"", WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0,
            m_window.Handle(), nullptr, GetModuleHandleW(nullptr), nullptr);
        Register(m_handle);
        m_window.Join(m_owner, m_handle);
    }

    FormWindow& m_window;
    Kind& m_owner;
    HWND m_handle = nullptr;
};

} // namespace win32
