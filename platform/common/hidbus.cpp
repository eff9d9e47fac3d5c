#include "platform/hidbus.h"

#include <atomic>

namespace plat {
namespace {
std::atomic<HidBus*> g_bus{nullptr};
}

HidBus& ActiveHidBus() {
    HidBus* bus = g_bus.load(std::memory_order_acquire);
    return bus ? *bus : OsHidBus();
}

void SetHidBus(HidBus* bus) { g_bus.store(bus, std::memory_order_release); }

}  // namespace plat

namespace plat {
namespace {

// A transfer that was run to its end in Begin.
struct FinishedTransfer final : HidTransfer {
    bool ok = false;
    std::size_t count = 0;
};

// Long enough for any device that answers at all; a bus with real overlapped
// I/O overrides these steps.
constexpr std::uint32_t kSynchronousTimeoutMs = 20;

}  // namespace

HidTransfer* HidBus::BeginWrite(HidHandle h, const std::uint8_t* buf, std::size_t len, std::uint32_t* error) {
    auto* t = new FinishedTransfer;
    t->ok = Write(h, buf, len, kSynchronousTimeoutMs, &t->count);
    if (error) *error = t->ok ? kHidOk : kHidErrorGeneric;
    return t;
}

HidTransfer* HidBus::BeginRead(HidHandle h, std::uint8_t* buf, std::size_t len, std::uint32_t* error) {
    auto* t = new FinishedTransfer;
    t->ok = Read(h, buf, len, kSynchronousTimeoutMs, &t->count);
    if (error) *error = t->ok ? kHidOk : kHidErrorGeneric;
    return t;
}

bool HidBus::WaitTransfer(HidTransfer*, std::uint32_t) { return true; }

TransferState HidBus::PollTransfer(HidTransfer* t, std::size_t* count, std::uint32_t* error) {
    auto* f = dynamic_cast<FinishedTransfer*>(t);
    if (count) *count = f ? f->count : 0;
    if (error) *error = f && f->ok ? kHidOk : kHidErrorGeneric;
    return f && f->ok ? TransferState::Done : TransferState::Failed;
}

void HidBus::EndTransfer(HidTransfer* t) { delete t; }

}  // namespace plat
