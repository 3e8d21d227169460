// A one-line text field.
#pragma once

#include "platform/control.h"

class TEdit : public TControl {
public:
    TEdit();

    std::string Text() const;
    // Equal text changes nothing at all; otherwise the field repaints and OnChange runs
    // before this returns, hidden or not.
    void SetText(const std::string& text);
    void SelectAll();

    bool IsWindowed() const override { return true; }
    void DoEnter() override { SelectAll(); }
    bool SetProperty(const FormProperty& property) override;
    bool SetEvent(const std::string& event, TNotifyEvent handler) override;
    void Loaded() override;
    void ScaleBy(double ratio) override;

    // The toolkit reports an edit by the user; runs OnChange when the text really changed.
    void UserEdited();

private:
    void FitHeightToFont();
    void Change();

    std::string m_lastText;
    TNotifyEvent m_onChange;
};
