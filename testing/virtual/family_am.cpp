// The vendor "AM" feature device, as its firmware answers.
#include "testing/virtual/family_am.h"
#include "testing/virtual/twin_parts.h"
#include "testing/virtual/twins.h"

namespace vdev {
namespace {

// Report id 0, 33 bytes, with no checksum to check or seal.
constexpr WireFormat kWire{WireFormat::Kind::Feature, 0, 33, WireFormat::Check::None};
constexpr std::uint8_t kCommandButtonMask = 0x02;

}  // namespace

AmDevice::AmDevice(Identity id) : FeatureDevice(kWire) {
    identity_.assign(kWire.length, 0);
    // These are bytes 0 to 9 of the identity reply. Bytes 10 to 16 stay zero, and the name starts
    // at 17.
    const std::uint8_t head[] = {0x00, 0x0C, 0x12, 0x03, 0x05, 'A', 'M', id.firmwareRev, id.code3, id.code1};
    std::copy(std::begin(head), std::end(head), identity_.begin());
    // Passes 16 (33 minus 17) as the room left for the name in the report.
    twin::PutText(identity_, 17, id.name, kWire.length - 17);
    SetStatus(identity_);
}

InterfaceSpec AmDevice::Interface(std::uint16_t vid, std::uint16_t pid, const std::u16string& instance) const {
    return twin::Collection(vid, pid, instance, 0xFF00, 1, kWire.length);
}

// Every report it takes leaves its identity as the answer to the next read.
bool AmDevice::Answer(std::span<const std::uint8_t> c, std::vector<std::uint8_t>& reply) {
    // The mask is the little-endian 16-bit value in bytes 2 and 3, followed by bytes 4 and 5. A
    // report of five bytes or fewer logs nothing. Example: 00 02 34 12 05 06 logs 0x1234, 5, 6.
    if (c.size() > 5 && c[1] == kCommandButtonMask) masks.Add({static_cast<std::uint32_t>(c[2] | (c[3] << 8)), c[4], c[5]});
    // Whatever report was sent, the reply is the full identity, so a caller never gets an error or
    // an echo of its own report.
    reply = identity_;
    return true;
}

namespace am {
namespace {

bool Build(VirtualBus& bus, const ScenarioDevice& d, std::vector<std::shared_ptr<FeatureDevice>>& made) {
    AmDevice::Identity id;
    id.firmwareRev = d.firmwareRev;
    id.code3 = d.code3.value_or(0);
    id.code1 = d.code1.value_or(0);
    id.name = twin::TextField(d, "name", "AM device");
    auto dev = std::make_shared<AmDevice>(id);
    InterfaceSpec spec = dev->Interface(twin::VendorOr(d, 0x1a2b), twin::ProductOr(d, 0x0A00), d.Instance());
    dev->AddTo(bus, twin::Dress(spec, d));
    made.push_back(dev);
    return true;
}

std::u16string PutTypical(VirtualBus& bus, std::uint16_t productId, const std::u16string& instance) {
    return twin::PutOn<AmDevice>(bus, {}, 0x1a2b, productId, instance);
}

constexpr const char* kScenarioNames[] = {"am"};
constexpr ExampleDevice kExample[] = {{"am", {10, u"AM device"}}};

}  // namespace

const Twin kTwin{"am", kScenarioNames, Build, {}, kExample, PutTypical};

}  // namespace am

}  // namespace vdev
