// Pastes into fields.
#include "components/paste.h"

#include "components/runtime.h"
#include "utf8/utf8.h"

#include <algorithm>
#include <utility>

std::string PastedLine(std::string_view offered, std::size_t room)
{
    std::string line = ValidUtf8(offered.substr(0, offered.find_first_of("\r\n")));
    std::size_t end = 0;
    for (std::size_t characters = 0; end < line.size() && characters < room; ++characters)
        DecodeUtf8(line, end);
    line.resize(end);
    return line;
}

PasteTransfers::PasteTransfers() = default;
PasteTransfers::~PasteTransfers() = default;

void PasteTransfers::Request(backend::Field& field, std::unique_ptr<backend::PasteRequest> request)
{
    Transfer transfer;
    transfer.field = &field;
    transfer.request = std::move(request);
    transfer.asked = runtime::Platform().Now();
    if (!m_transfer) {
        Start(std::move(transfer));
        return;
    }
    // The player has waited since the first request that waits.
    if (m_waiting)
        transfer.asked = m_waiting->asked;
    m_waiting = std::move(transfer);
    ArmDeadline();
}

void PasteTransfers::Forget(const backend::Field& field)
{
    for (std::optional<Transfer>* t : { &m_transfer, &m_waiting })
        if (*t && (*t)->field == &field)
            (*t)->field = nullptr;
}

void PasteTransfers::Start(Transfer transfer)
{
    m_transfer = std::move(transfer);
    m_transfer->started = m_transfer->heard = runtime::Platform().Now();
    ArmDeadline();
    if (!m_transfer->request->Ask(*this)) {
        m_deadline.reset();
        m_transfer.reset();
    }
}

PasteTransfers::TimePoint PasteTransfers::Deadline() const
{
    TimePoint deadline
        = std::min(m_transfer->heard + kQuietLimit, m_transfer->started + kWholeLimit);
    if (m_waiting)
        deadline = std::min(deadline, m_waiting->asked + kQueueLimit);
    return deadline;
}

void PasteTransfers::ArmDeadline()
{
    // One timer for the transfer, moved only when its deadline does: an owner's pieces cost no
    // timer each.
    const TimePoint deadline = Deadline();
    if (m_deadline && deadline == m_armedFor)
        return;
    backend::Platform& platform = runtime::Platform();
    const auto wait
        = std::max(deadline - platform.Now(), std::chrono::steady_clock::duration::zero());
    m_armedFor = deadline;
    m_deadline = platform.StartTimer(std::chrono::duration<double>(wait).count(), [this] {
        if (!m_transfer)
            return;
        // The owner was heard from since the timer was set: the deadline moved on.
        if (Deadline() > m_armedFor) {
            m_deadline.reset();
            ArmDeadline();
        } else {
            Finish(false);
        }
    });
}

// The deadline this moves on is found when the timer fires.
void PasteTransfers::Heard() { m_transfer->heard = runtime::Platform().Now(); }

void PasteTransfers::Finish(bool complete)
{
    m_deadline.reset();
    Transfer done = std::move(*m_transfer);
    m_transfer.reset();
    // An owner cut short may still send; the platform keeps that out of the next transfer.
    if (!complete)
        done.request->Abandon();
    done.request.reset();
    // The next request is asked for now; its answer comes in a later event, after this text
    // has gone in.
    if (m_waiting) {
        Transfer next = std::move(*m_waiting);
        m_waiting.reset();
        Start(std::move(next));
    }
    // Cut between characters; the last one may have been split by the byte limit.
    std::string text = ValidUtf8(done.bytes);
    std::size_t end = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        DecodeUtf8(text, pos);
        if (pos > kMaxBytes)
            break;
        end = pos;
    }
    text.resize(end);
    if (!text.empty() && done.field)
        done.field->Pasted(text);
}

std::size_t PasteTransfers::Room() const
{
    return m_transfer ? kMaxBytes - std::min(kMaxBytes, m_transfer->bytes.size()) : 0;
}

void PasteTransfers::Arrived(std::string_view text, std::size_t sent, bool more)
{
    if (!m_transfer)
        return;
    m_transfer->bytes.append(text.substr(0, Room()));
    m_transfer->counted += std::max(sent, kLeastPiece);
    if (!more)
        Finish(true);
    else if (m_transfer->counted >= kMaxBytes)
        Finish(false); // the rest would be dropped anyway: it is not asked for
    else
        Heard();
}

void PasteTransfers::StillSending()
{
    if (m_transfer)
        Heard();
}

void PasteTransfers::Ended(bool complete)
{
    if (m_transfer)
        Finish(complete);
}
