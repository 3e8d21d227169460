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
// for kQuietLimit, or kWholeLimit after it began (an owner that trickles out a byte at a time
// never reaches the limit); an owner writing a large answer in several requests shows progress
// with each of them.
class PasteTransfers final : private backend::PasteFeed {
public:
    // Room for a field's whole limit even in four-byte characters.
    static constexpr std::size_t kMaxBytes = 4 * static_cast<std::size_t>(design::kFieldLimit);
    static constexpr std::chrono::milliseconds kQuietLimit { 5000 };
    static constexpr std::chrono::milliseconds kWholeLimit { 15000 };

    PasteTransfers();
    ~PasteTransfers();
    PasteTransfers(const PasteTransfers&) = delete;
    PasteTransfers& operator=(const PasteTransfers&) = delete;

    void Request(backend::Field& field, std::unique_ptr<backend::PasteRequest> request);
    // The field goes: what is on its way to it goes nowhere.
    void Forget(const backend::Field& field);

private:
    struct Transfer {
        backend::Field* field = nullptr;
        std::unique_ptr<backend::PasteRequest> request;
        std::string bytes;
        std::size_t received = 0; // bytes the owner has sent, kept or not
        std::chrono::steady_clock::time_point started;
    };

    void Start(Transfer transfer);
    // Gives the transfer until the next deadline: kQuietLimit from now, never past kWholeLimit.
    void ArmDeadline();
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
};
