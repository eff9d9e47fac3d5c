#include "devicelib/devices/overlapped_io.h"

#include "platform/platform.h"

namespace amlib {
namespace {

thread_local std::uint32_t t_lastError = plat::kHidOk;

// Start, wait, then poll 1 ms apart for at most the grace while the transfer
// stays pending and short; whatever is still pending then is cancelled (by
// EndTransfer) and the short count returned. The wait before the grace is
// the caller's, so the whole call is bounded by wait + grace (plus the
// platform's own call times).
template <typename Begin>
std::size_t Transfer(plat::HidHandle h, std::size_t length, std::uint32_t waitMs, Begin begin) {
    if (!h) {
        t_lastError = plat::kHidErrorGeneric;
        return 0;
    }
    plat::HidBus& bus = plat::ActiveHidBus();
    std::uint32_t error = plat::kHidOk;
    plat::HidTransfer* t = begin(bus, &error);
    if (!t) {
        t_lastError = error;
        return 0;
    }
    bus.WaitTransfer(t, waitMs);
    std::size_t count = 0;
    plat::TransferState state = bus.PollTransfer(t, &count, &error);
    // Timed with the performance counter: the tick count would make a grace
    // of 4 ms anything from 0 to 16.
    const std::uint64_t graceEndUs = plat::NowUs() + std::uint64_t{kOverlappedGraceMs} * 1000;
    while (state == plat::TransferState::Pending && count < length && plat::NowUs() < graceEndUs) {
        plat::SleepMs(1);
        state = bus.PollTransfer(t, &count, &error);
    }
    bus.EndTransfer(t);
    // The error is handed on: a transport that retries tells a reply that
    // has not come (still incomplete) from one that has.
    t_lastError = state == plat::TransferState::Pending ? plat::kHidErrorIoIncomplete : error;
    return count;
}

}  // namespace

std::size_t OverlappedWrite(plat::HidHandle h, std::span<const std::uint8_t> data) {
    return Transfer(h, data.size(), kOverlappedWriteWaitMs, [&](plat::HidBus& bus, std::uint32_t* error) {
        return bus.BeginWrite(h, data.data(), data.size(), error);
    });
}

std::size_t OverlappedRead(plat::HidHandle h, std::span<std::uint8_t> buffer) {
    return Transfer(h, buffer.size(), kOverlappedReadWaitMs, [&](plat::HidBus& bus, std::uint32_t* error) {
        return bus.BeginRead(h, buffer.data(), buffer.size(), error);
    });
}

std::uint32_t LastTransferError() { return t_lastError; }

}  // namespace amlib
