// A push button with a picture left of its caption; its kind gives the picture and a role.
#pragma once

#include "components/control.h"

using backend::ButtonFace;

enum TBitBtnKind { bkCustom, bkOK, bkRetry, bkClose };

// The whole factor a button's glyph grows by on a screen of dpi pixels per inch: the designed
// density's whole multiples it reaches, at least 1 (a glyph never outgrows the button its text
// makes taller).
int GlyphScale(int dpi);

class TBitBtn : public TControl, public backend::Button {
public:
    TBitBtn() { m_tabStop = true; }

    const std::string& Caption() const override { return m_caption; }
    void SetCaption(const std::string& caption);
    // The caption as shown: without the '&' that marks the accelerator; underlined is the
    // position of the letter to underline, or -1.
    std::string PlainCaption(int* underlined = nullptr) const;
    TBitBtnKind Kind() const { return m_kind; }
    // Whether Enter would press this button now; it is drawn with a dark frame then.
    bool AnswersEnter() const;

    // Runs the button's action and OnClick; a close button first closes its form.
    void Click() override;

    // backend::Button: a press clicks it, unless a modal box is up.
    void Pressed() override;
    ButtonFace Face(bool pushed, bool focused) const override;

    bool IsWindowed() const override { return true; }
    bool IsButton() const override { return true; }
    // The button that Enter presses while the focus is on a control that is no button.
    bool IsDefault() const override { return m_default; }
    // The letter after '&' in the caption, upper case, or 0.
    char Accelerator() const override;
    void ActiveControlChanged() override { Repaint(); }
    bool SetProperty(const FormProperty& property) override;
    bool SetEvent(const std::string& event, TNotifyEvent handler) override;
    void Accept(TControlVisitor& visitor) override { visitor.Visit(*this); }

protected:
    std::unique_ptr<backend::ControlPeer> CreatePeer(backend::WindowPeer& window) override;

private:
    void SetKind(TBitBtnKind kind);

    std::string m_caption;
    TBitBtnKind m_kind = bkCustom;
    bool m_default = false;
    TNotifyEvent m_onClick;
};
