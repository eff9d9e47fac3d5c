// Every family detector against a device whose capabilities, ids, strings
// and every reply come from the fuzzer's bytes: nothing a device answers may
// crash a detector, overrun a buffer or leave a handle open.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "devicelib/devices/device_list.h"
#include "devicelib/devices/driver.h"
#include "devicelib/devices/identification.h"
#include "devicelib/util/text.h"
#include "platform/sim/sim.h"
#include "testing/virtual/virtual_bus.h"

namespace {

// The input, read front to back; an exhausted reader gives zeros and false.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data, data + size) {}
    std::uint8_t Byte() { return pos_ < data_.size() ? data_[pos_++] : 0; }
    std::uint16_t Word() { return static_cast<std::uint16_t>(Byte() | (Byte() << 8)); }
    bool Fill(std::uint8_t* out, std::size_t n) {
        if (pos_ >= data_.size()) return false;
        const std::size_t k = std::min(n, data_.size() - pos_);
        if (k) std::memcpy(out, data_.data() + pos_, k);
        if (n > k) std::memset(out + k, 0, n - k);
        pos_ += k;
        return true;
    }
    template <std::size_t N>
    std::uint16_t Pick(const std::uint16_t (&choices)[N]) {
        const std::uint8_t b = Byte();
        return b < N ? choices[b] : static_cast<std::uint16_t>(b == 0xFF ? Word() : b);
    }

private:
    std::vector<std::uint8_t> data_;
    std::size_t pos_ = 0;
};

// Answers every report and transfer from the rest of the input.
class FuzzDevice final : public vdev::DeviceModel {
public:
    explicit FuzzDevice(std::shared_ptr<Reader> r) : r_(std::move(r)) {}
    bool GetFeature(std::uint8_t* buf, std::size_t len) override { return Answer(buf, len); }
    bool GetInputReport(std::uint8_t* buf, std::size_t len) override { return Answer(buf, len); }
    bool SetFeature(const std::uint8_t*, std::size_t) override { return (r_->Byte() & 7) != 0; }
    bool SetOutputReport(const std::uint8_t*, std::size_t) override { return (r_->Byte() & 7) != 0; }
    plat::TransferState WriteTransfer(const std::uint8_t*, std::size_t len, std::size_t* written) override {
        if (written) *written = len;
        return plat::TransferState::Done;
    }
    plat::TransferState ReadTransfer(std::uint8_t* buf, std::size_t len, std::size_t* got) override {
        if (got) *got = 0;
        const std::uint8_t how = r_->Byte() % 8;
        if (how == 0) return plat::TransferState::Pending;
        if (how == 1 || !r_->Fill(buf, len)) return plat::TransferState::Failed;
        if (got) *got = len;
        return plat::TransferState::Done;
    }

private:
    bool Answer(std::uint8_t* buf, std::size_t len) {
        if (len < 2) return r_->Fill(buf, len);
        return r_->Fill(buf + 1, len - 1);  // the report id stays as asked
    }
    std::shared_ptr<Reader> r_;
};

std::optional<std::u16string> Text(Reader& r) {
    const std::uint8_t n = r.Byte();
    if (n == 0) return std::nullopt;
    if (n == 1) return u"TZR-PL846NV";  // the fixed serial, so the keyboard's path is reachable
    std::u16string s(n % 80, u'\0');
    for (char16_t& c : s) c = static_cast<char16_t>(r.Byte() | 0x20);
    return s;
}

// An indexed string: absent, or raw bytes with one of the families' tags.
void IndexedString(Reader& r, vdev::InterfaceSpec& spec, std::uint32_t index) {
    const std::uint8_t how = r.Byte();
    if (how % 2 == 0) return;
    std::vector<std::uint8_t> s(1 + r.Word() % 1200, 0);
    r.Fill(s.data(), s.size());
    static const char* const kTags[] = {"", "AG", "ARG", "AP", "23"};
    const char* tag = kTags[(how / 2) % 5];
    for (std::size_t i = 0; tag[i] && 2 + i < s.size(); ++i) s[2 + i] = static_cast<std::uint8_t>(tag[i]);
    spec.indexedStrings[index] = std::move(s);
}

vdev::InterfaceSpec Spec(Reader& r, const std::shared_ptr<Reader>& replies) {
    static const std::uint16_t kPages[] = {1, 0xFF00, 0xFF12, 0xFF18, 0xFF31};
    static const std::uint16_t kUsages[] = {1, 2, 6};
    static const std::uint16_t kFeature[] = {0, 9, 21, 33, 64, 65};
    static const std::uint16_t kInOut[] = {0, 7, 8, 32, 35};
    static const std::uint16_t kVendors[] = {0x062A, 0x056E, 0x1a2b};
    vdev::InterfaceSpec s;
    s.caps.usagePage = r.Pick(kPages);
    s.caps.usage = r.Pick(kUsages);
    s.caps.featureReportLength = r.Pick(kFeature);
    s.caps.inputReportLength = r.Pick(kInOut);
    s.caps.outputReportLength = r.Pick(kInOut);
    s.attributes.vendorId = r.Pick(kVendors);
    s.attributes.productId = r.Word();
    s.path = vdev::HidPath(s.attributes.vendorId, s.attributes.productId, u"9&fuzz", r.Byte() % 3);
    s.containerId = u"{fuzz}";
    s.product = Text(r);
    s.manufacturer = Text(r);
    s.serial = Text(r);
    for (std::uint32_t index : {148u, 198u, 199u}) IndexedString(r, s, index);
    s.model = std::make_shared<FuzzDevice>(replies);
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The detectors' pauses and polls run without waiting on this thread.
    static const bool fast = (sim::SetFastSleep(true), true);
    (void)fast;
    vdev::VirtualBus& bus = vdev::Bus();
    bus.RemoveAll();
    // The removed device of the last input would stay allocated for good:
    // memory that grows, and a leak check after every input.
    bus.ForgetRemoved();
    amlib::ClearLists();
    auto reader = std::make_shared<Reader>(data, size);
    const std::uint8_t which = reader->Byte();
    const vdev::InterfaceSpec spec = Spec(*reader, reader);
    bus.Add(spec);
    // One family's detector alone, or the whole chain.
    const std::span<const amlib::Driver* const> drivers = amlib::Drivers();
    if (which < drivers.size()) {
        drivers[which]->detect(spec.path);
    } else {
        amlib::IdentifyPath(spec.path);
    }
    // A listed device's button mask goes to the same device.
    if (amlib::DeviceCount() > 0) {
        const AM_ITEM_DEF rec = AM_GetDeviceInfoByIndex(0);
        if (rec.ops.buttonMask) rec.ops.buttonMask(rec.uniqueId, reader->Word(), reader->Byte(), 0, reader->Byte());
    }
    if (bus.OpenHandles() != 0) __builtin_trap();
    return 0;
}
