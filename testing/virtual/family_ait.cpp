// The AIT receiver, as its firmware answers: 9-byte feature reports whose
// last byte is the XOR of bytes 1 to 7 (the base checks and seals them).
#include <algorithm>

#include "testing/virtual/family_ait.h"
#include "testing/virtual/twin_parts.h"
#include "testing/virtual/twins.h"

namespace vdev {
namespace {

constexpr std::uint8_t kCommandQuery = 0x00;  // identify, report mode or unlock, by the bytes after it
constexpr std::uint8_t kCommandButtonMask = 0x02;
constexpr std::uint8_t kUnlockByte = 0x12;
constexpr std::uint8_t kCommandEeprom = 0x04;
constexpr std::uint8_t kCommandEepromOpen = 0x14;
constexpr std::uint8_t kEepromRead = 0x00;  // after kCommandEeprom

bool IsUnlock(std::span<const std::uint8_t> c) {
    return std::all_of(c.begin() + 2, c.begin() + 8, [](std::uint8_t b) { return b == kUnlockByte; });
}

}  // namespace

AitReceiver::AitReceiver(Identity id) : FeatureDevice(wire::kAit), id_(id) {}

InterfaceSpec AitReceiver::Interface(std::uint16_t vid, std::uint16_t pid, const std::u16string& instance) const {
    InterfaceSpec s = twin::Collection(vid, pid, instance, 1, 2, 9);
    if (id_.string199) {
        std::vector<std::uint8_t> str(256, 0);
        str[0] = *id_.string199;
        s.indexedStrings[199] = str;
    }
    return s;
}

std::vector<std::vector<std::uint8_t>> AitReceiver::Taken() const {
    std::lock_guard<std::mutex> lock(state_);
    return taken_;
}

std::array<std::uint8_t, 256> AitReceiver::Eeprom() const {
    std::lock_guard<std::mutex> lock(state_);
    return eeprom_;
}

void AitReceiver::SetEeprom(std::uint8_t address, std::uint8_t value) {
    std::lock_guard<std::mutex> lock(state_);
    eeprom_[address] = value;
}

void AitReceiver::SetIdentity(Identity id) {
    std::lock_guard<std::mutex> lock(state_);
    id_ = id;
}

bool AitReceiver::Answer(std::span<const std::uint8_t> c, std::vector<std::uint8_t>& reply) {
    if (c.size() < 9) return false;
    std::lock_guard<std::mutex> lock(state_);
    reply[1] = c[1];
    if (c[1] == kCommandQuery && IsUnlock(c)) {
        unlocked_ = true;
        return true;
    }
    if (c[1] != kCommandQuery) {
        // Only an unlocked receiver takes a command, once.
        const bool wasUnlocked = unlocked_;
        unlocked_ = false;
        if (!wasUnlocked) return true;
        taken_.emplace_back(c.begin() + 1, c.begin() + 8);
        return Carry(c, reply);
    }
    if (c[4] == 1 && id_.answersIr) {
        reply[1] = 'I';
        reply[2] = 'R';
        reply[3] = id_.reportMode;
        reply[4] = id_.irModel;
        return true;
    }
    // Identify; firmware without the report mode answers it the same way.
    const std::uint8_t identify[] = {0, 'A', 'J', id_.firmwareRev, id_.model, id_.info, id_.versionHigh, id_.versionMid};
    std::copy(std::begin(identify), std::end(identify), reply.begin());
    return true;
}

// An unlocked command. EEPROM: 14 02 13 opens it, 04 02 11 closes it, 04 01 a d
// writes and 04 00 a reads seven bytes into reply bytes 2 to 8 (that reply
// has no checksum: its last byte is data).
bool AitReceiver::Carry(std::span<const std::uint8_t> c, std::vector<std::uint8_t>& reply) {
    if (c[1] == kCommandButtonMask) {
        masks.Add({c[2], c[4], c[3]});
        return true;
    }
    if (c[1] == kCommandEepromOpen && c[2] == 0x02 && c[3] == 0x13) eepromOpen_ = true;
    if (c[1] != kCommandEeprom) return true;
    if (c[2] == 0x02 && c[3] == 0x11) eepromOpen_ = false;
    if (c[2] == 0x01 && eepromOpen_) eeprom_[c[3]] = c[4];
    if (c[2] == kEepromRead && eepromOpen_)
        for (int i = 0; i < 7; ++i) reply[2 + i] = eeprom_[static_cast<std::uint8_t>(c[3] + i)];
    return true;
}

bool AitReceiver::SealsReplyTo(std::span<const std::uint8_t> c) const {
    return !(c.size() > 2 && c[1] == kCommandEeprom && c[2] == kEepromRead);
}

namespace ait {
namespace {

bool Build(VirtualBus& bus, const ScenarioDevice& d, std::vector<std::shared_ptr<FeatureDevice>>& made) {
    AitReceiver::Identity id;
    id.firmwareRev = d.firmwareRev;
    id.model = d.code3.value_or(0);
    id.irModel = d.code3.value_or(0);
    id.versionHigh = static_cast<std::uint8_t>(d.version >> 16);
    id.versionMid = static_cast<std::uint8_t>(d.version >> 8);
    id.answersIr = twin::Field(d, "answersIr", 1) != 0;
    if (const int s = twin::Field(d, "string199", -1); s >= 0) id.string199 = static_cast<std::uint8_t>(s);
    auto dev = std::make_shared<AitReceiver>(id);
    InterfaceSpec spec = dev->Interface(twin::VendorOr(d, 0x1a2b), twin::ProductOr(d, 0x0100), d.Instance());
    dev->AddTo(bus, twin::Dress(spec, d));
    made.push_back(dev);
    return true;
}

std::u16string PutTypical(VirtualBus& bus, std::uint16_t productId, const std::u16string& instance) {
    return twin::PutOn<AitReceiver>(bus, {}, 0x1a2b, productId, instance);
}

constexpr const char* kScenarioNames[] = {"ait"};
constexpr NamedWire kWires[] = {{"ait", &wire::kAit}};
constexpr ExampleDevice kExample[] = {{"ait", {1, u"AIT RX"}}};

}  // namespace

const Twin kTwin{"ait", kScenarioNames, Build, kWires, kExample, PutTypical};

}  // namespace ait

}  // namespace vdev
