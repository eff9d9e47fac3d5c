// The PAR2801 device, as its firmware answers: 21-byte feature reports with
// report id 5 and no checksum.
#include <algorithm>

#include "testing/virtual/family_par2801.h"
#include "testing/virtual/twin_parts.h"
#include "testing/virtual/twins.h"

namespace vdev {
namespace {

// Commands by bytes 3 and 4 (bytes 1 and 2 are zero): 10 0F extended
// info, 10 10 maker text (byte 5 = 2: model name), 11 11 button mask.
constexpr std::uint8_t kGroupInfo = 0x10, kGroupSet = 0x11;
constexpr std::uint8_t kExtendedInfo = 0x0F, kText = 0x10, kButtonMask = 0x11;

}  // namespace

Par2801Device::Par2801Device(Identity id) : FeatureDevice(wire::kPar2801), id_(id) {}

InterfaceSpec Par2801Device::Interface(std::uint16_t vid, std::uint16_t pid, const std::u16string& instance) const {
    return twin::Collection(vid, pid, instance, 0xFF00, 1, 21);
}

bool Par2801Device::Answer(std::span<const std::uint8_t> c, std::vector<std::uint8_t>& reply) {
    if (AnswerMemory(c, reply)) return true;
    const bool identify = std::all_of(c.begin() + 1, c.end(), [](std::uint8_t b) { return b == 0; });
    if (identify || (c[3] == kGroupInfo && !id_.extendedInfo)) {
        // Identify; older firmware answers every request it does not know the same way.
        const std::uint8_t head[] = {5, 'A', 'B', id_.code1, id_.firmwareRev, id_.code3, id_.detail, id_.kind, id_.rate,
                                     0, id_.rateCode};
        std::copy(std::begin(head), std::end(head), reply.begin());
        std::copy(id_.radio.begin(), id_.radio.end(), reply.begin() + 11);
        reply[17] = id_.byte17;
        reply[18] = id_.status1;
        reply[19] = id_.status2;
        reply[20] = id_.build;
        return true;
    }
    reply[1] = c[4];
    if (c[3] == kGroupInfo && c[4] == kExtendedInfo) {
        reply[2] = id_.pcIndex;
    } else if (c[3] == kGroupInfo && c[4] == kText && c[5] == 2) {
        reply[2] = id_.code3;
        twin::PutText(reply, 3, id_.ownName, 18);
    } else if (c[3] == kGroupInfo && c[4] == kText) {
        twin::PutText(reply, 2, id_.maker, 16);
    } else if (c[3] == kGroupSet && c[4] == kButtonMask) {
        masks.Add({static_cast<std::uint32_t>(c[5] | (c[7] << 8)), c[6], 0});
    }
    return true;
}

namespace par2801 {
namespace {

bool Build(VirtualBus& bus, const ScenarioDevice& d, std::vector<std::shared_ptr<FeatureDevice>>& made) {
    Par2801Device::Identity id;
    id.code1 = d.code1.value_or(0);
    id.code3 = d.code3.value_or(0);
    id.firmwareRev = d.firmwareRev;
    id.detail = static_cast<std::uint8_t>(twin::Field(d, "detail", 0));
    // The kind bits of reply byte 7, from "kind" or from the type they give.
    const int fromType = d.type == 11 ? 0x80 : d.type == 12 ? 0x40 : d.type == 13 ? 0xC0 : 0;
    id.kind = static_cast<std::uint8_t>(twin::Field(d, "kind", fromType));
    id.extendedInfo = twin::Field(d, "extendedInfo", 1) != 0;
    auto dev = std::make_shared<Par2801Device>(id);
    InterfaceSpec spec = dev->Interface(twin::VendorOr(d, 0x1a2b), twin::ProductOr(d, 0x2800), d.Instance());
    dev->AddTo(bus, twin::Dress(spec, d));
    made.push_back(dev);
    return true;
}

std::u16string PutTypical(VirtualBus& bus, std::uint16_t productId, const std::u16string& instance) {
    return twin::PutOn<Par2801Device>(bus, {}, 0x1a2b, productId, instance);
}

constexpr const char* kScenarioNames[] = {"par2801"};
constexpr NamedWire kWires[] = {{"par2801", &wire::kPar2801}};
constexpr ExampleDevice kExample[] = {{"par2801", {12, u"PAR2801 model 12"}}};

}  // namespace

const Twin kTwin{"par2801", kScenarioNames, Build, kWires, kExample, PutTypical};

}  // namespace par2801

}  // namespace vdev
