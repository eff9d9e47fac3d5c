// The Mosart receiver, as its firmware answers: feature report 1 gives back
// the tag of the receiver after any request set on it.
#include "testing/virtual/family_mosart.h"
#include "testing/virtual/twin_parts.h"
#include "testing/virtual/twins.h"

namespace vdev {
namespace {

// The wire format's length also sets the report length of the collection in Interface.
constexpr WireFormat kWire{WireFormat::Kind::Feature, 1, 9, WireFormat::Check::None};
constexpr std::uint32_t kClassicString = 148;

}  // namespace

MosartReceiver::MosartReceiver(Identity id) : FeatureDevice(kWire), id_(id) {}

InterfaceSpec MosartReceiver::Interface(std::uint16_t vid, std::uint16_t pid, const std::u16string& instance) const {
    InterfaceSpec s = twin::Collection(vid, pid, instance, 1, 2, kWire.length);
    // Only an identity with string148 set gets indexed string 148. It is 128 bytes, with the four
    // identity bytes first and zeros after.
    if (id_.string148) {
        std::vector<std::uint8_t> str(128, 0);
        std::copy(id_.string148->begin(), id_.string148->end(), str.begin());
        s.indexedStrings[kClassicString] = str;
    }
    return s;
}

// The reply ignores the command's content and always begins with report 1, a zero byte and the
// tag. Win8 gives 'M' 'O' '8' and the firmware; classic gives 'M' 'S' '1' and 0.
bool MosartReceiver::Answer(std::span<const std::uint8_t> c, std::vector<std::uint8_t>& reply) {
    if (id_.win8) {
        const std::uint8_t tag[] = {1, 0, 'M', 'O', '8', id_.firmwareRev};
        std::copy(std::begin(tag), std::end(tag), reply.begin());
    } else {
        const std::uint8_t tag[] = {1, 0, 'M', 'S', '1', 0};
        std::copy(std::begin(tag), std::end(tag), reply.begin());
    }
    return true;
}

namespace mosart {
namespace {

bool Build(VirtualBus& bus, const ScenarioDevice& d, std::vector<std::shared_ptr<FeatureDevice>>& made) {
    MosartReceiver::Identity id;
    // The scenario field win8 defaults to 0, so scenarios build classic receivers unless they ask
    // otherwise.
    id.win8 = twin::Field(d, "win8", 0) != 0;
    id.firmwareRev = d.firmwareRev;
    // A classic receiver gets string 148 ('2' '3' 0, firmware) unless the scenario sets string148
    // to 0. A Win8 receiver never gets it.
    if (!id.win8 && twin::Field(d, "string148", 1) != 0) id.string148 = {{'2', '3', 0, d.firmwareRev}};
    auto dev = std::make_shared<MosartReceiver>(id);
    // Vendor 0x062A and product 0x4101 apply unless the scenario overrides them.
    InterfaceSpec spec = dev->Interface(twin::VendorOr(d, 0x062A), twin::ProductOr(d, 0x4101), d.Instance());
    dev->AddTo(bus, twin::Dress(spec, d));
    made.push_back(dev);
    return true;
}

std::u16string PutTypical(VirtualBus& bus, std::uint16_t productId, const std::u16string& instance) {
    // The typical device is a Win8 receiver with firmware 9 and no string 148, under vendor
    // 0x056E.
    return twin::PutOn<MosartReceiver>(bus, {true, 9, std::nullopt}, 0x056E, productId, instance);
}

constexpr const char* kScenarioNames[] = {"mosart"};
constexpr ExampleDevice kExample[] = {{"mosart", {7, u"Mosart"}}};

}  // namespace

const Twin kTwin{"mosart", kScenarioNames, Build, {}, kExample, PutTypical};

}  // namespace mosart

}  // namespace vdev
