// A line of text that sizes itself to its caption.
#pragma once

#include "components/control.h"

enum TAlignment { taLeftJustify, taCenter, taRightJustify };

class TLabel : public TControl, public backend::Label {
public:
    const std::string& Caption() const override { return m_caption; }
    // Equal text changes nothing; otherwise the label repaints and fits itself to the new text.
    void SetCaption(const std::string& caption);
    TAlignment Alignment() const { return m_alignment; }
    // Defined without text: the label only carries what the program writes into it.
    bool MessageLine() const { return m_messageLine; }
    bool Heading() const override;

    bool SetProperty(const FormProperty& property) override;
    void Loaded() override;
    void ScaleBy(double ratio) override;
    void Accept(TControlVisitor& visitor) override { visitor.Visit(*this); }

protected:
    std::unique_ptr<backend::ControlPeer> CreatePeer(backend::WindowPeer& window) override;

private:
    void FitToText();

    std::string m_caption;
    TAlignment m_alignment = taLeftJustify;
    bool m_messageLine = false;
};
