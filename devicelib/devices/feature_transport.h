// The feature-report transport that the chip families share.
//
// A family differs from another only in numbers (report id, length, where the
// checksum goes, how often and how fast the busy bit is polled) and in two
// rules: a reply may be read against a time budget instead of after a wait,
// and a named mutex may be held from the send to the reply. So each family
// hands one Framing record (its <family>_framing.h) to SendFeatureCommand
// instead of having a transport of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/hidbus.h"
#include "platform/platform.h"

namespace amlib {

// Transport results: callers treat anything but kTransportDone as failure.
enum : int {
    kTransportFailed = 0,  // no handle, or a feature read failed
    kTransportDone = 1,
    kTransportBusy = 3,  // the device stayed busy past the family's polls
};

// Flags bits of the feature-report transports.
enum : std::uint32_t {
    kSkipBusyPoll = 1,  // no busy poll before sending (only without kReadOnly)
    kNoReplySleep = 2,  // no sleep between sending and the first reply read
    kReadOnly = 4,      // poll until not busy, hand that status over, send nothing
    kSendOnly = 8,      // return right after the write, no reply read
    // kReadOnly | kSkipBusyPoll: hand over the first status read, busy or not.
    kFirstStatus = kReadOnly | kSkipBusyPoll,
};

// Byte 1 of every status report and reply; bit 7 set: still busy with the
// previous command.
constexpr std::size_t kStatusByte = 1;
constexpr std::uint8_t kBusyBit = 0x80;

enum class ChecksumRule : std::uint8_t {
    None,
    XorIntoLast,        // last byte = XOR of bytes 1 to length-2
    XorFoldLast,        // last byte ^= XOR of bytes 1 to length-2 (the caller's last byte is folded in)
    XorUnlessCommand9,  // XorIntoLast, but a request whose byte 1 is 9 keeps its last byte
};

struct PollRule {
    std::uint16_t count = 0;       // reads at most
    std::uint16_t intervalMs = 0;  // sleep after a busy read
};

enum class ReplyRule : std::uint8_t {
    // Sleep the caller's milliseconds (unless kNoReplySleep), then poll the
    // reply with replyAfterSend; a failed read gives kTransportFailed.
    Counted,
    // The caller's milliseconds are a budget on the monotonic clock, started
    // right after the send; reads 1 ms apart while it lasts. A failed read
    // gives kTransportBusy; kNoReplySleep has no effect.
    TimeBudget,
};

struct Framing {
    const char* family;  // for messages and test names
    std::uint8_t reportId;
    std::uint8_t length;  // bytes on the wire, with the id
    ChecksumRule checksum;
    PollRule busyBeforeSend;
    PollRule replyAfterSend;  // with TimeBudget only the interval counts
    ReplyRule reply = ReplyRule::Counted;
    // Held from the send to the end of the reply phase, across threads and
    // processes; the busy poll before sending runs without it. Null: none.
    const char16_t* namedMutex = nullptr;
};

// Puts the family's checksum into the report (its first `length` bytes). A
// report shorter than the family length is left alone.
void ApplyChecksum(const Framing& f, std::span<std::uint8_t> report);

// True when the status byte says busy; a report too short to have one is not.
inline bool IsBusy(std::span<const std::uint8_t> report) {
    return report.size() > kStatusByte && (report[kStatusByte] & kBusyBit) != 0;
}

// Sends one command and collects the answer:
//  1. checksum and report id into `request`;
//  2. unless flags & 5 == 1: read the status (a failed read gives 0); with
//     flags & 5 == 5 hand the first status to `reply` and return 1; poll while
//     busy (3 when the polls run out); with kReadOnly hand over the idle
//     status and return 1;
//  3. write `request` (the write's result is not checked: a lost write shows
//     as a time-out or a stale reply); with kSendOnly return 1;
//  4. collect the reply into `reply` by the family's ReplyRule.
// `request` and `reply` must hold at least the family length; shorter spans
// give kTransportFailed without any I/O. `ms` is the wait before the first
// reply read (TimeBudget: the whole reply budget).
int SendFeatureCommand(plat::HidHandle h, const Framing& f, std::span<std::uint8_t> request,
                       std::span<std::uint8_t> reply, std::uint32_t ms, std::uint32_t flags);

// One poll of a budgeted wait: the answer came, not yet, or the poll failed
// (which ends the wait).
enum class Polled : std::uint8_t { Done, NotYet, Failed };

// Polls until `poll` gives Done or Failed or the budget runs out (NotYet),
// pausing `pauseMs` between polls. The budget is timed on the platform's
// monotonic clock (plat::NowUs, the performance counter) from `startUs`: the
// tick count moves in steps of up to 16 ms, which made an 8 ms budget
// anything from 0 to 16 ms. A pause of 1 ms may last a whole timer tick, so
// `poll` runs once more after the pause that ran past the budget: an answer
// that came within the budget is never left unread. A budget of 0 polls
// nothing.
template <typename Poll>
Polled PollWithinBudget(std::uint64_t startUs, std::uint32_t budgetMs, std::uint32_t pauseMs, Poll poll) {
    const std::uint64_t budgetUs = std::uint64_t{budgetMs} * 1000;
    if (budgetUs == 0) return Polled::NotYet;
    for (;;) {
        const Polled p = poll();
        if (p != Polled::NotYet) return p;
        if (plat::NowUs() - startUs >= budgetUs) return Polled::NotYet;
        plat::SleepMs(pauseMs);
    }
}

// The longest a call of the family can take besides the caller's `ms`, the
// platform's own call times and the wait for the named mutex: the busy and
// reply polls at their full counts.
std::uint32_t WorstCasePollMs(const Framing& f);

}  // namespace amlib
