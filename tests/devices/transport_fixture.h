// A virtual family device on the bus with an open handle, for the transport
// tests and benchmarks.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "devicelib/amlib.h"
#include "devicelib/devices/open_device.h"
#include "testing/virtual/feature_device.h"
#include "testing/virtual/virtual_bus.h"
#if !defined(_WIN32)
#include "platform/sim/sim.h"
#endif

namespace transport_test {

using SendFn = int(AMLIB_CALL*)(AM_HANDLE, unsigned char*, unsigned char*, unsigned int, unsigned long);

constexpr std::uint8_t kFill = 0xEE;  // a reply buffer's bytes before the call

struct Knobs {
    int busyReads = 0;
    bool busyForever = false;
    int busyAfterCommand = 0;
    bool noReply = false;
    bool failFeatureRead = false;
    bool vanishMidCommand = false;
};

struct Rig {
    std::shared_ptr<vdev::LoopbackDevice> dev;
    vdev::Faults* faults = nullptr;
    std::u16string path;
    plat::HidHandle handle = nullptr;

    void Turn(const Knobs& k) {
        dev->busyReads = k.busyReads;
        dev->busyForever = k.busyForever;
        dev->busyAfterCommand = k.busyAfterCommand;
        dev->noReply = k.noReply;
        dev->vanishMidCommand = k.vanishMidCommand;
        faults->failFeatureRead = k.failFeatureRead;
    }
    void Close() {
        amlib::CloseDevice(handle);
        handle = nullptr;
    }
};

// A device that answers every command at once, opened in `mode`; `n` keeps
// its path apart from the other devices of the test.
inline Rig MakeRig(const vdev::WireFormat& wire, int n, amlib::DeviceMode mode = amlib::DeviceMode::Query,
                   bool open = true) {
    Rig rig;
    rig.dev = std::make_shared<vdev::LoopbackDevice>(wire);
    vdev::InterfaceSpec spec =
        vdev::FeatureInterface(0x1a2b, static_cast<std::uint16_t>(0x3000 + n), u"9&7e57", wire);
    rig.path = spec.path;
    rig.faults = &rig.dev->AddTo(vdev::Bus(), std::move(spec));
    if (open) rig.handle = amlib::OpenDevice(rig.path, mode);
    return rig;
}

// What the calling thread slept while it lives: exact on Linux, where sleeps
// return at once and only count; nullopt under Windows, where they are real.
class SleepCounter {
public:
    SleepCounter() {
#if !defined(_WIN32)
        sim::SetFastSleep(true);
#endif
    }
    ~SleepCounter() {
#if !defined(_WIN32)
        sim::SetFastSleep(false);
#endif
    }
    std::optional<std::uint64_t> Ms() const {
#if !defined(_WIN32)
        return sim::SleptMs();
#else
        return std::nullopt;
#endif
    }
};

}  // namespace transport_test
