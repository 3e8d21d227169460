// A top-level window loaded from its stored definition, with dialog keyboard rules.
#pragma once

#include "components/backend.h"
#include "components/control.h"
#include "components/design.h"
#include "components/types.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TFormBinder;

// Where a window's frame goes: where it stands if it fits on the work area there, else moved by
// as little as puts it on the work area, its top-left corner first where it is the larger.
TRect KeptOnWorkArea(TRect frame, const TRect& area);

// A form is also its native window's owner (backend::Window).
class TForm : public TContainer, public backend::Window {
public:
    explicit TForm(TObject* owner);
    ~TForm() override;
    TForm(const TForm&) = delete;
    TForm& operator=(const TForm&) = delete;

    // The class name; its upper-case form names the stored definition ("TForm1" -> "TFORM1").
    virtual std::string_view ClassName() const = 0;

    const std::string& Name() const { return m_name; }
    const std::string& Caption() const override { return m_caption; }
    TColor Color() const override { return m_color; }
    const TFont& Font() const override { return m_font; }
    TObject* Owner() const { return m_owner; }

    // Records the control that keyboard navigation and Enter start from, and that gets the
    // focus when the window is next activated. Moves no keyboard focus itself.
    TControl* ActiveControl() const override { return m_activeControl; }
    void SetActiveControl(TControl* control);

    void Show();
    void Close() override;
    bool Showing() const override;
    bool Sizeable() const override { return m_sizeable; }

    const std::vector<std::unique_ptr<TControl>>& Controls() const override { return m_controls; }
    TControl* FindControl(std::string_view name) const;
    // The control holding the keyboard focus, or null.
    TControl* FocusedControl() const;

    // Creates the controls from the stored definition, binds them and runs OnCreate.
    void Load();

    // For the platform: the native window, and what the player did to it.
    backend::WindowPeer& Peer() const override { return *m_peer; }
    void NoteFocus(TControl* control) override;

    // backend::Window
    void Activated() override;
    void CloseRequested() override { Close(); }
    // While a modal box is up every key is used, and none does anything.
    bool DialogKey(const KeyStroke& key) override;
    void Painted() override;
    accessibility::Node& Accessible() override;

protected:
    // Names each member control and handler of the form class for the definition loader.
    virtual void BindMembers(TFormBinder& binder) = 0;

private:
    friend class FormLoader;
    void SetProperty(const FormProperty& property);
    void ApplyScreenScaling();
    std::vector<TControl*> TabCycle(bool tabStopsOnly) const;
    void FocusByKeyboard(TControl* control);
    void Navigate(bool forward, bool tabStopsOnly);
    TControl* FindControl(const std::function<bool(const TControl&)>& matches) const;

    TObject* m_owner;
    std::unique_ptr<backend::WindowPeer> m_peer;
    std::string m_name;
    std::string m_caption;
    int m_left = 0, m_top = 0, m_clientWidth = 100, m_clientHeight = 100;
    TColor m_color = clBtnFace;
    TFont m_font;
    int m_designedPixelsPerInch = design::kDpi;
    int m_designedTextHeight = design::kTextHeight;
    bool m_sizeable = true;
    std::string m_onCreateHandler;
    int m_onCreateLine = 0;
    TNotifyEvent m_onCreate;
    std::vector<std::unique_ptr<TControl>> m_controls;
    TControl* m_activeControl = nullptr;
    bool m_releasing = false;
};

// The table through which a form class names its members and handlers for the loader.
class TFormBinder {
public:
    template <class T> void Control(std::string name, T*& slot)
    {
        m_controls.push_back({ std::move(name), [&slot](TControl* control) {
                                  // The definition's class must be the member's.
                                  slot = ControlAs<T>(control);
                                  return slot != nullptr;
                              } });
    }

    template <class Form> void Handler(std::string name, Form* form, void (Form::*method)(TObject*))
    {
        m_handlers.push_back(
            { std::move(name), [form, method](TObject* sender) { (form->*method)(sender); } });
    }

private:
    friend class FormLoader;
    struct MemberSlot {
        std::string name;
        std::function<bool(TControl*)> bind;
    };
    struct NamedHandler {
        std::string name;
        TNotifyEvent handler;
    };
    std::vector<MemberSlot> m_controls;
    std::vector<NamedHandler> m_handlers;
};
