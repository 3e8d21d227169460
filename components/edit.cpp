// A one-line text field.
#include "components/edit.h"

#include "components/design.h"
#include "components/paste.h"
#include "components/runtime.h"
#include "utf8/utf8.h"

#include <algorithm>
#include <utility>

TEdit::~TEdit() { runtime::Pastes().Forget(*this); }

std::unique_ptr<backend::ControlPeer> TEdit::CreatePeer(backend::WindowPeer& window)
{
    std::unique_ptr<backend::FieldPeer> peer = window.CreateField(*this);
    m_edit = peer.get();
    m_edit->SetLimit(design::kFieldLimit);
    return peer;
}

std::string TEdit::Text() const { return m_edit ? m_edit->Text() : m_lastText; }

void TEdit::SetText(const std::string& text)
{
    runtime::Observer().Written(*this);
    // Compared with what the field holds, exactly: only a real change reaches anyone.
    std::string before = Text();
    if (text == before)
        return;
    bool selected = m_edit->Caret() != m_edit->Anchor();
    m_edit->SetText(text);
    m_lastText = text;
    runtime::Observer().TextChanged(*this, before, {});
    ReportCaret(selected); // the caret goes to the end
    Change();
}

void TEdit::SelectAll()
{
    const int size = static_cast<int>(Text().size());
    if (m_edit->Caret() != size || m_edit->Anchor() != 0) {
        m_edit->Select(0, size);
        ReportCaret(true);
    }
}

int TEdit::Caret() const { return m_edit->Caret(); }
int TEdit::Anchor() const { return m_edit->Anchor(); }

void TEdit::Select(int anchor, int caret)
{
    m_edit->Select(anchor, caret);
    ReportCaret(true);
}

void TEdit::ReplaceAsTyped(int from, int to, const std::string& text)
{
    bool selected = m_edit->Caret() != m_edit->Anchor();
    m_replacing = TextSpan { from, to };
    m_edit->Replace(from, to, text);
    m_replacing.reset();
    ReportCaret(selected);
}

void TEdit::Edited()
{
    // What the edit replaced: what a replacement was asked to, else the selection the player
    // typed or pasted over (as last reported: the platform reports the caret after the edit).
    TextSpan replaced = m_replacing.value_or(TextSpan {
        std::min(m_reportedCaret, m_reportedAnchor), std::max(m_reportedCaret, m_reportedAnchor) });
    bool collapsed = m_edit->Caret() == m_edit->Anchor();
    m_reportedCaret = m_edit->Caret();
    m_reportedAnchor = m_edit->Anchor();
    std::string text = Text();
    if (text == m_lastText) {
        // The platform may report an edit that leaves the text as it was. A selection typed
        // over with the same text is no change, but the player replaced it all the same.
        if (replaced.from < replaced.to && collapsed)
            runtime::Observer().TextChanged(*this, m_lastText, replaced);
        return;
    }
    std::string before = std::exchange(m_lastText, std::move(text));
    runtime::Observer().TextChanged(*this, before, replaced);
    runtime::Dispatch([this] { Change(); });
}

void TEdit::CaretMoved(bool selection) { ReportCaret(selection); }

void TEdit::Pasted(std::string_view offered)
{
    if (!Reachable())
        return;
    const std::string text = Text();
    const auto from = static_cast<std::size_t>(std::min(Caret(), Anchor()));
    const auto to = static_cast<std::size_t>(std::max(Caret(), Anchor()));
    const std::size_t kept
        = Utf8Length(text) - Utf8Length(std::string_view(text).substr(from, to - from));
    const std::size_t limit = design::kFieldLimit;
    const std::string line = PastedLine(offered, limit > kept ? limit - kept : 0);
    if (line.empty())
        return;
    m_edit->Replace(Caret(), Anchor(), line);
    ReportCaret(false);
}

void TEdit::Paste(std::unique_ptr<backend::PasteRequest> request)
{
    if (Reachable())
        runtime::Pastes().Request(*this, std::move(request));
}

void TEdit::ReportCaret(bool selection)
{
    m_reportedCaret = m_edit->Caret();
    m_reportedAnchor = m_edit->Anchor();
    runtime::Observer().CaretMoved(*this, selection);
}

void TEdit::Change()
{
    if (m_onChange)
        m_onChange(this);
}

void TEdit::Loaded()
{
    m_edit->SetFont(Font());
    FitHeightToFont();
}

void TEdit::ScaleBy(double ratio)
{
    TControl::ScaleBy(ratio);
    Loaded();
}

void TEdit::FitHeightToFont()
{
    SetBounds(
        Left(), Top(), Width(), runtime::Platform().TextHeight(Font()) + design::kFieldMargins);
}

bool TEdit::SetProperty(const FormProperty& property)
{
    if (property.name == "Text") {
        m_lastText = StringValue(property);
        m_edit->SetText(m_lastText);
        return true;
    }
    return TControl::SetProperty(property);
}

bool TEdit::SetEvent(const std::string& event, TNotifyEvent handler)
{
    if (event != "OnChange")
        return false;
    m_onChange = std::move(handler);
    return true;
}
