// The Muchip and Nordic receivers, as their firmware answers: 8-byte
// commands written as a file, each answered by one 8-byte read.
#include "testing/virtual/family_muchip.h"
#include "testing/virtual/twin_parts.h"
#include "testing/virtual/twins.h"

namespace vdev {
namespace {

// Both report lengths given to the collection in Interface are 8.
constexpr std::size_t kReportLength = 8;
constexpr std::uint8_t kHello = 0x00, kFirmware = 0x01, kVersion = 0x03;  // request byte 1

}  // namespace

MuchipReceiver::MuchipReceiver(Identity id) : FeatureDevice(wire::kMuchip), id_(id) {}

InterfaceSpec MuchipReceiver::Interface(std::uint16_t vid, std::uint16_t pid, const std::u16string& instance) const {
    return twin::Collection(vid, pid, instance, 0xFF12, 1, 0, kReportLength, kReportLength);
}

bool MuchipReceiver::Answer(std::span<const std::uint8_t> c, std::vector<std::uint8_t>& reply) {
    // A command shorter than two bytes, or one whose byte 0 is not 0x01, gets false and no reply.
    if (c.size() < 2 || c[0] != 0x01) return false;
    // Each reply is rebuilt as eight zero bytes, with 0x01 in byte 0.
    reply.assign(kReportLength, 0);
    reply[0] = 0x01;
    const std::uint32_t v = id_.version;
    switch (c[1]) {
        // Hello answers in byte 1 with the character '1' or the number 1, as helloAsText chooses.
        case kHello: reply[1] = id_.helloAsText ? '1' : 1; break;
        case kFirmware: reply[4] = id_.firmwareRev; break;
        // Both receivers put info in byte 2. Nordic sends three version bytes, high first, in
        // bytes 3 to 5. Muchip sends two in bytes 3 and 4, then 0x22, '3' and 'D'. For example,
        // the default 0x0102 gives 01 02 on Muchip and 00 01 02 on Nordic.
        case kVersion:
            reply[2] = id_.info;
            if (id_.nordic) {
                reply[3] = static_cast<std::uint8_t>(v >> 16);
                reply[4] = static_cast<std::uint8_t>(v >> 8);
                reply[5] = static_cast<std::uint8_t>(v);
            } else {
                reply[3] = static_cast<std::uint8_t>(v >> 8);
                reply[4] = static_cast<std::uint8_t>(v);
                reply[5] = 0x22;
                reply[6] = '3';
                reply[7] = 'D';
            }
            break;
        // An unknown request byte gets false, like a malformed command.
        default: return false;
    }
    return true;
}

namespace muchip {
namespace {

// One builder for both receivers; the scenario's name tells which.
bool Build(VirtualBus& bus, const ScenarioDevice& d, std::vector<std::shared_ptr<FeatureDevice>>& made) {
    // The scenario's family name alone decides between Nordic and Muchip.
    const bool nordic = d.family == "nordic";
    MuchipReceiver::Identity id;
    id.nordic = nordic;
    id.firmwareRev = d.firmwareRev;
    // A zero version from the scenario keeps the default 0x0102.
    if (d.version) id.version = d.version;
    auto dev = std::make_shared<MuchipReceiver>(id);
    InterfaceSpec spec =
        dev->Interface(twin::VendorOr(d, 0x1a2b), twin::ProductOr(d, nordic ? 0x0900 : 0x0800), d.Instance());
    dev->AddTo(bus, twin::Dress(spec, d));
    made.push_back(dev);
    return true;
}

std::u16string PutTypical(VirtualBus& bus, std::uint16_t productId, const std::u16string& instance) {
    // The typical device is a Muchip receiver with the default identity.
    return twin::PutOn<MuchipReceiver>(bus, {}, 0x1a2b, productId, instance);
}

constexpr const char* kScenarioNames[] = {"muchip", "nordic"};
constexpr NamedWire kWires[] = {{"muchip", &wire::kMuchip}};
constexpr ExampleDevice kExample[] = {{"muchip", {8, u"Muchip RX"}}, {"nordic", {9, u"Nordic RX"}}};

}  // namespace

const Twin kTwin{"muchip", kScenarioNames, Build, kWires, kExample, PutTypical};

}  // namespace muchip

}  // namespace vdev
