// Pastes into fields: what a paste puts in, and the transfers of a clipboard that answers later
// (X11's selections), one at a time, each within its byte limit and its deadlines.
#pragma once

#include "components/backend.h"
#include "components/design.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// What a paste puts into a field: the offered text up to its first line break, as it stands,
// blanks included, made valid UTF-8, and no more of it than `room` characters.
std::string PastedLine(std::string_view offered, std::size_t room);

// The transfers on their way into fields. One runs at a time: a request made meanwhile waits and
// starts once it has ended, and a later one takes the place of one still waiting. A transfer
// reads no more than kMaxBytes, and ends with what has arrived when its owner has sent nothing
// for kQuietLimit, or kWholeLimit after it began, or once a request has waited behind it for
// kQueueLimit: a healthy owner hands over the field's whole limit well within that, so the
// player's next paste waits no longer behind an owner that stalls or trickles. Every piece
// counts at least kLeastPiece bytes against the limit, so an owner that trickles out a byte at
// a time costs no more pieces than the limit in steady ones. An owner writing a large answer in
// several requests shows progress with each of them.
class PasteTransfers final : private backend::PasteFeed {
public:
    // Room for a field's whole limit even in four-byte characters.
    static constexpr std::size_t kMaxBytes = 4 * static_cast<std::size_t>(design::kFieldLimit);
    static constexpr std::size_t kLeastPiece = 512;
    static constexpr std::chrono::milliseconds kQuietLimit { 5000 };
    static constexpr std::chrono::milliseconds kWholeLimit { 15000 };
    static constexpr std::chrono::milliseconds kQueueLimit { 2000 };

    PasteTransfers();
    ~PasteTransfers();
    PasteTransfers(const PasteTransfers&) = delete;
    PasteTransfers& operator=(const PasteTransfers&) = delete;

    void Request(backend::Field& field, std::unique_ptr<backend::PasteRequest> request);
    // The field goes: what is on its way to it goes nowhere.
    void Forget(const backend::Field& field);

private:
    using TimePoint = std::chrono::steady_clock::time_point;
    struct Transfer {
        backend::Field* field = nullptr;
        std::unique_ptr<backend::PasteRequest> request;
        std::string bytes;
        std::size_t counted
            = 0; // against the limit: the bytes sent, each piece kLeastPiece at least
        TimePoint asked; // the player asked (for a waiting one: the first that waits)
        TimePoint started, heard; // the owner was asked; its last sign of life
    };

    void Start(Transfer transfer);
    // The transfer under way ends at the earliest of its deadlines.
    TimePoint Deadline() const;
    void ArmDeadline();
    // The owner showed it is at work.
    void Heard();
    // Ends the transfer and hands over what it kept; the next one waiting starts first.
    void Finish(bool complete);

    // backend::PasteFeed
    std::size_t Room() const override;
    void Arrived(std::string_view text, std::size_t sent, bool more) override;
    void StillSending() override;
    void Ended(bool complete) override;

    std::optional<Transfer> m_transfer;
    std::optional<Transfer> m_waiting;
    std::unique_ptr<backend::Timer> m_deadline;
    TimePoint m_armedFor; // the deadline m_deadline fires at
};
