// The vendor "BT" device, as its firmware answers: output report 7 asks,
// input report 7 tells.
#include <algorithm>

#include "testing/virtual/family_bt.h"
#include "testing/virtual/twin_parts.h"
#include "testing/virtual/twins.h"

namespace vdev {
namespace {

constexpr WireFormat kWire{WireFormat::Kind::Feature, 7, 32, WireFormat::Check::None};
constexpr std::uint8_t kReportId = 7;
constexpr std::uint16_t kOutputLength = 35;
constexpr std::uint16_t kInputLength = 32;
// This is the header of a mask-setting output report. The byte right after it is the mask.
constexpr std::uint8_t kSetHead[] = {kReportId, 0x01, 0x0C, 0x12, 0x03, 0x05};

}  // namespace

BtDevice::BtDevice(Identity id) : FeatureDevice(kWire), id_(id) {}

InterfaceSpec BtDevice::Interface(std::uint16_t vid, std::uint16_t pid, const std::u16string& instance) const {
    return twin::Collection(vid, pid, instance, 0xFF31, 1, 0, kInputLength, kOutputLength);
}

bool BtDevice::AnswerOutput(std::span<const std::uint8_t> r) {
    // Only output report 7 is understood. Any other id, or an empty report, returns false.
    if (r.empty() || r[0] != kReportId) return false;
    // A report longer than the six-byte header carries its mask in byte 6, which is logged with
    // zeros in the other two fields. Such a report leaves the stored input report as it was.
    if (r.size() > sizeof kSetHead && std::equal(std::begin(kSetHead), std::end(kSetHead), r.begin())) {
        masks.Add({r[sizeof kSetHead], 0, 0});
        return true;
    }
    // Any other report 7 is a query. It builds the 32-byte answer and leaves it for the next
    // input-report read.
    std::vector<std::uint8_t> in(kInputLength, 0);
    const std::uint8_t head[] = {kReportId, 0x12, 'B', 'T', id_.firmwareRev, id_.code3, 0, id_.detail};
    std::copy(std::begin(head), std::end(head), in.begin());
    // The rate goes out in steps of 255: byte 13 counts them, byte 12 the rest.
    in[12] = static_cast<std::uint8_t>(id_.rate % 255);
    // Example: the default rate 1000 gives byte 13 = 3 and byte 12 = 1000 − 765 = 235.
    in[13] = static_cast<std::uint8_t>(id_.rate / 255);
    // The eight address bytes fill bytes 14 to 21.
    std::copy(id_.address.begin(), id_.address.end(), in.begin() + 14);
    // Only the swap is under the lock; GetInputReport reads input_ under the same mutex.
    std::lock_guard<std::mutex> lock(m_);
    input_ = std::move(in);
    return true;
}

bool BtDevice::GetInputReport(std::uint8_t* buf, std::size_t len) {
    std::lock_guard<std::mutex> lock(m_);
    // Fails until a query has been sent, and when buf[0] asks for a report id other than 7.
    if (!buf || len == 0 || buf[0] != kReportId || input_.empty()) return false;
    std::fill_n(buf, len, 0);
    // When len is larger than 32 the rest is zeros; when it is smaller the answer is cut to len.
    std::copy_n(input_.begin(), std::min(len, input_.size()), buf);
    return true;
}

namespace bt {
namespace {

bool Build(VirtualBus& bus, const ScenarioDevice& d, std::vector<std::shared_ptr<FeatureDevice>>& made) {
    BtDevice::Identity id;
    id.firmwareRev = d.firmwareRev;
    id.code3 = d.code3.value_or(0);
    id.detail = static_cast<std::uint8_t>(twin::Field(d, "detail", 0));
    auto dev = std::make_shared<BtDevice>(id);
    InterfaceSpec spec = dev->Interface(twin::VendorOr(d, 0x1a2b), twin::ProductOr(d, 0x0600), d.Instance());
    dev->AddTo(bus, twin::Dress(spec, d));
    made.push_back(dev);
    return true;
}

std::u16string PutTypical(VirtualBus& bus, std::uint16_t productId, const std::u16string& instance) {
    return twin::PutOn<BtDevice>(bus, {}, 0x1a2b, productId, instance);
}

constexpr const char* kScenarioNames[] = {"bt"};
constexpr ExampleDevice kExample[] = {{"bt", {6, u"BT model 11"}}};

}  // namespace

const Twin kTwin{"bt", kScenarioNames, Build, {}, kExample, PutTypical};

}  // namespace bt

}  // namespace vdev
