/*
 * Opens HID interfaces by path or by list index, and closes them. A query open is tried once. A
 * read-write open is retried only after a sharing violation, pausing a random time between
 * attempts. OpenDeviceByIndex copies the path under the list lock and opens only after releasing
 * it.
 */
#include "devicelib/devices/open_device.h"

#include <chrono>
#include <functional>
#include <mutex>
#include <random>
#include <thread>

#include "devicelib/devices/device_list.h"
#include "devicelib/util/text.h"
#include "platform/platform.h"

namespace amlib {
namespace {

constexpr int kReadWriteAttempts = 3;

// Seeded once per thread from the clock and the thread id, so threads that retry together are
// unlikely to pause in step.
std::uint32_t SharingRetryPauseMs() {
    thread_local std::minstd_rand rng(static_cast<unsigned>(
        std::chrono::steady_clock::now().time_since_epoch().count() ^
        std::hash<std::thread::id>{}(std::this_thread::get_id())));
    // rng() % 100 of 37 gives 87 ms.
    return 50 + static_cast<std::uint32_t>(rng() % 100);
}

}  // namespace

plat::HidHandle OpenDevice(const std::u16string& path, DeviceMode mode) {
    plat::HidBus& bus = plat::ActiveHidBus();
    if (mode == DeviceMode::Query) return bus.Open(path.c_str(), plat::OpenMode::Query, nullptr);
    // A sharing violation on attempt 3 returns null, so there are at most two pauses.
    for (int attempt = 1;; ++attempt) {
        std::uint32_t error = plat::kHidOk;
        plat::HidHandle h = bus.Open(path.c_str(), plat::OpenMode::ReadWrite, &error);
        if (h) return h;
        // Another program holds the interface for a moment; anything else is final.
        if (error != plat::kHidErrorSharingViolation || attempt == kReadWriteAttempts) return nullptr;
        plat::SleepMs(SharingRetryPauseMs());
    }
}

plat::HidHandle OpenDeviceByIndex(int index, DeviceMode mode) {
    std::u16string path;
    {
        // The open itself may pause between attempts: not under the lock.
        std::lock_guard<std::mutex> lock(Lists().lock);
        const auto& devices = Lists().devices;
        // A negative or past-the-end index returns null without opening anything.
        if (index < 0 || static_cast<std::size_t>(index) >= devices.size()) return nullptr;
        path = FieldText(devices[static_cast<std::size_t>(index)].path);
    }
    return OpenDevice(path, mode);
}

void CloseDevice(plat::HidHandle h) {
    if (!h) return;
    plat::HidBus& bus = plat::ActiveHidBus();
    // Cancelling first means no transfer is left pending on the handle when it closes.
    bus.CancelIo(h);
    bus.Close(h);
}

}  // namespace amlib
