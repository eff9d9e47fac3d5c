#include "devicelib/devices/feature_transport.h"

#include <algorithm>
#include <array>
#include <map>
#include <mutex>
#include <string>

#include "platform/platform.h"

namespace amlib {
namespace {

constexpr std::size_t kMaxReportLength = 65;  // the longest family report, with its id

std::uint8_t XorOf(std::span<const std::uint8_t> bytes) {
    std::uint8_t x = 0;
    for (std::uint8_t b : bytes) x ^= b;
    return x;
}

// The named mutex of a framing, opened once per name and kept for the
// process: the transports run on any thread at any time, also before the
// library is started.
plat::NamedMutex* NamedMutexOf(const char16_t* name) {
    static std::mutex lock;
    static auto& opened = *new std::map<std::u16string, plat::NamedMutex*>;
    std::lock_guard<std::mutex> guard(lock);
    auto [it, added] = opened.try_emplace(name, nullptr);
    if (added) it->second = plat::CreateNamedMutex(name);
    return it->second;
}

constexpr std::uint32_t kWaitForever = 0xFFFFFFFFu;

// Held for the send and the reply; absent when the framing has none. A mutex
// that cannot be created or taken leaves the command unserialised rather than
// refused: the device still answers, as it does for the other families.
class SendLock {
public:
    explicit SendLock(const Framing& f)
        : m_(f.namedMutex ? NamedMutexOf(f.namedMutex) : nullptr),
          held_(m_ && plat::LockNamedMutex(m_, kWaitForever)) {}
    ~SendLock() {
        if (held_) plat::UnlockNamedMutex(m_);
    }
    SendLock(const SendLock&) = delete;
    SendLock& operator=(const SendLock&) = delete;

private:
    plat::NamedMutex* m_;
    bool held_;
};

bool ReadStatus(plat::HidBus& bus, plat::HidHandle h, const Framing& f, std::span<std::uint8_t> into) {
    std::fill(into.begin(), into.end(), std::uint8_t{0});
    into[0] = f.reportId;
    return bus.GetFeature(h, into.data(), into.size());
}

constexpr int kGoOn = -1;

// Step 2: the status before sending. Returns kGoOn to go on sending, else the
// call's result.
int PollBeforeSend(plat::HidBus& bus, plat::HidHandle h, const Framing& f, std::span<std::uint8_t> reply,
                   std::uint32_t flags) {
    std::array<std::uint8_t, kMaxReportLength> local{};
    const std::span<std::uint8_t> status(local.data(), f.length);
    for (int read = 1;; ++read) {
        if (!ReadStatus(bus, h, f, status)) return kTransportFailed;
        if ((flags & kFirstStatus) == kFirstStatus || !IsBusy(status)) {
            if ((flags & kReadOnly) == 0) return kGoOn;
            std::copy(status.begin(), status.end(), reply.begin());
            return kTransportDone;
        }
        if (read >= f.busyBeforeSend.count) return kTransportBusy;
        plat::SleepMs(f.busyBeforeSend.intervalMs);
    }
}

int CountedReply(plat::HidBus& bus, plat::HidHandle h, const Framing& f, std::span<std::uint8_t> reply,
                 std::uint32_t ms, std::uint32_t flags) {
    if ((flags & kNoReplySleep) == 0) plat::SleepMs(ms);
    for (int read = 1;; ++read) {
        if (!ReadStatus(bus, h, f, reply)) return kTransportFailed;
        if (!IsBusy(reply)) return kTransportDone;
        if (read >= f.replyAfterSend.count) return kTransportBusy;
        plat::SleepMs(f.replyAfterSend.intervalMs);
    }
}

// ReplyRule::TimeBudget: the reply budget starts right after the send and is
// kept by PollWithinBudget; a budget of 0 gives 3 without a read, and so
// does a failed read.
int BudgetedReply(plat::HidBus& bus, plat::HidHandle h, const Framing& f, std::span<std::uint8_t> reply,
                  std::uint64_t sentAtUs, std::uint32_t budgetMs) {
    const Polled result = PollWithinBudget(sentAtUs, budgetMs, f.replyAfterSend.intervalMs, [&] {
        if (!ReadStatus(bus, h, f, reply)) return Polled::Failed;
        return IsBusy(reply) ? Polled::NotYet : Polled::Done;
    });
    return result == Polled::Done ? kTransportDone : kTransportBusy;
}

}  // namespace

void ApplyChecksum(const Framing& f, std::span<std::uint8_t> report) {
    if (f.length < 3 || report.size() < f.length) return;
    const std::size_t last = f.length - 1u;
    const std::uint8_t x = XorOf(report.subspan(1, last - 1));
    switch (f.checksum) {
        case ChecksumRule::None:
            break;
        case ChecksumRule::XorIntoLast:
            report[last] = x;
            break;
        case ChecksumRule::XorFoldLast:
            report[last] ^= x;
            break;
        case ChecksumRule::XorUnlessCommand9:
            // A request with command 9 carries its own last byte.
            if (report[1] != 9) report[last] = x;
            break;
    }
}

int SendFeatureCommand(plat::HidHandle h, const Framing& f, std::span<std::uint8_t> request,
                       std::span<std::uint8_t> reply, std::uint32_t ms, std::uint32_t flags) {
    if (!h || f.length == 0 || f.length > kMaxReportLength || request.size() < f.length || reply.size() < f.length)
        return kTransportFailed;
    request = request.first(f.length);
    reply = reply.first(f.length);
    plat::HidBus& bus = plat::ActiveHidBus();

    ApplyChecksum(f, request);
    request[0] = f.reportId;

    if ((flags & kFirstStatus) != kSkipBusyPoll) {
        const int result = PollBeforeSend(bus, h, f, reply, flags);
        if (result != kGoOn) return result;
    }

    SendLock lock(f);
    bus.SetFeature(h, request.data(), request.size());
    const std::uint64_t sentAtUs = plat::NowUs();
    if (flags & kSendOnly) return kTransportDone;
    if (f.reply == ReplyRule::TimeBudget) return BudgetedReply(bus, h, f, reply, sentAtUs, ms);
    return CountedReply(bus, h, f, reply, ms, flags);
}

std::uint32_t WorstCasePollMs(const Framing& f) {
    const std::uint32_t before = std::uint32_t{f.busyBeforeSend.count} * f.busyBeforeSend.intervalMs;
    const std::uint32_t after =
        f.reply == ReplyRule::TimeBudget ? 0 : std::uint32_t{f.replyAfterSend.count} * f.replyAfterSend.intervalMs;
    return before + after;
}

}  // namespace amlib
