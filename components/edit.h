// A one-line text field.
#pragma once

#include "components/control.h"
#include "components/observer.h"

#include <optional>

class TEdit : public TControl, public backend::Field {
public:
    TEdit() { m_tabStop = true; }
    ~TEdit() override;

    std::string Text() const;
    // Equal text changes nothing at all; otherwise the field repaints and OnChange runs
    // before this returns, hidden or not.
    void SetText(const std::string& text);
    void SelectAll();
    // The caret and the other end of the selection, as byte offsets into the text.
    int Caret() const;
    int Anchor() const;
    void Select(int anchor, int caret);
    // Replaces bytes [from, to) as if the player had typed it: OnChange runs if the text changed.
    void ReplaceAsTyped(int from, int to, const std::string& text);

    bool IsWindowed() const override { return true; }
    void DoEnter() override { SelectAll(); }
    void EnteredByKeyboard() override { SelectAll(); }
    bool SetProperty(const FormProperty& property) override;
    bool SetEvent(const std::string& event, TNotifyEvent handler) override;
    void Loaded() override;
    void ScaleBy(double ratio) override;
    void Accept(TControlVisitor& visitor) override { visitor.Visit(*this); }

    // backend::Field. An edit runs OnChange when the text really changed; a screen reader hears
    // of it as the player made it: a selection typed over is replaced, also by the same text.
    void Edited() override;
    void CaretMoved(bool selection) override;
    // The paste replaces the selection with what fits of its first line; nothing while a modal
    // box is up.
    void Pasted(std::string_view offered) override;
    void Paste(std::unique_ptr<backend::PasteRequest> request) override;

protected:
    std::unique_ptr<backend::ControlPeer> CreatePeer(backend::WindowPeer& window) override;

private:
    void FitHeightToFont();
    void Change();
    // Tells the observer the caret moved, and keeps the selection it now knows.
    void ReportCaret(bool selection);

    backend::FieldPeer* m_edit = nullptr;
    std::string m_lastText;
    int m_reportedCaret = 0, m_reportedAnchor = 0; // as the observer last heard of them
    std::optional<TextSpan> m_replacing; // what a replacement under way replaces
    TNotifyEvent m_onChange;
};
