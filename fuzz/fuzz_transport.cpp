// The feature-report transport against a device whose every answer comes
// from the fuzzer: status bytes, failed reads, the framing and the flags.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "devicelib/devices/driver.h"
#include "devicelib/devices/feature_transport.h"
#include "platform/sim/sim.h"
#include "testing/virtual/virtual_bus.h"

namespace {

class Scripted final : public vdev::DeviceModel {
public:
    Scripted(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool GetFeature(std::uint8_t* buf, std::size_t len) override {
        if (pos_ >= size_) return false;
        const std::uint8_t control = data_[pos_++];
        if (control == 0xFF) return false;  // a failed read
        const std::size_t n = std::min(len, size_ - pos_);
        std::memcpy(buf, data_ + pos_, n);
        pos_ += n;
        return true;
    }
    bool SetFeature(const std::uint8_t*, std::size_t) override { return pos_ < size_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// Every framing that a family's driver names, in the order of the list.
std::vector<const amlib::Framing*> AllFramings() {
    std::vector<const amlib::Framing*> all;
    for (const amlib::Driver* d : amlib::Drivers()) all.insert(all.end(), d->framings.begin(), d->framings.end());
    return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    static const std::vector<const amlib::Framing*> framings = AllFramings();
    const amlib::Framing& f = *framings[data[0] % framings.size()];
    const std::uint32_t flags = data[1] & 0x0F;
    const std::uint32_t ms = data[2] % 4;
    const std::size_t requestLength = data[3] % 80;  // shorter and longer than the family's
    sim::SetFastSleep(true);  // the polls' sleeps only count
    vdev::VirtualBus bus;
    plat::SetHidBus(&bus);
    vdev::InterfaceSpec spec;
    spec.path = u"\\\\?\\hid#vid_1a2b&pid_f022#1&fuzz&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}";
    spec.model = std::make_shared<Scripted>(data + 4, size - 4);
    bus.Add(std::move(spec));
    plat::HidHandle h = bus.Open(u"\\\\?\\hid#vid_1a2b&pid_f022#1&fuzz&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}",
                                 plat::OpenMode::Query, nullptr);
    std::vector<std::uint8_t> request(requestLength, 0x5A), reply(requestLength, 0);
    const int r = amlib::SendFeatureCommand(h, f, request, reply, ms, flags);
    if (r != 0 && r != 1 && r != 3) __builtin_trap();
    bus.Close(h);
    plat::SetHidBus(nullptr);
    return 0;
}
