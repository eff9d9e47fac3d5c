// The gaming G4 mouse, as its firmware answers: identity in indexed strings
// 199 and 198, EEPROM staged six bytes at a time and committed.
#include <algorithm>

#include "testing/virtual/family_gaming_g4.h"
#include "testing/virtual/twin_parts.h"
#include "testing/virtual/twins.h"

namespace vdev {

namespace {

// 00 05 01 lo hi bank n 12 reads six bytes; 00 09 offset d0..d5 stages;
// 00 05 02 lo hi bank n 12 commits; 00 04 ... asks for the DPI stage.
constexpr std::uint8_t kG4Eeprom = 0x05, kG4Read = 0x01, kG4Commit = 0x02, kG4Stage = 0x09, kG4Query = 0x04;

// Joins three command bytes into a 24-bit address. For example, lo 0x10, hi 0x02 and bank 1 give
// 0x010210.
std::uint32_t Address(std::uint8_t lo, std::uint8_t hi, std::uint8_t bank) { return lo | (hi << 8) | (bank << 16); }

}  // namespace

GamingG4Mouse::GamingG4Mouse(Identity id) : FeatureDevice(wire::kGamingG4), id_(id) {}

InterfaceSpec GamingG4Mouse::Interface(std::uint16_t vid, std::uint16_t pid, const std::u16string& instance) const {
    InterfaceSpec s = twin::Collection(vid, pid, instance, 1, 2, 9);
    std::vector<std::uint8_t> str(1024, 0);
    // String 199 is 1024 bytes, holding 'A' 'R' 'G', firmwareRev and detail in bytes 2 to 6 and
    // zeros after.
    const std::uint8_t head[] = {0, 0, 'A', 'R', 'G', id_.firmwareRev, id_.detail};
    std::copy(std::begin(head), std::end(head), str.begin());
    s.indexedStrings[199] = str;
    // String 198 exists only from firmware 28 on, and holds just code3, code1 and code2.
    if (id_.firmwareRev > 27) s.indexedStrings[198] = {id_.code3, id_.code1, id_.code2};
    return s;
}

bool GamingG4Mouse::Answer(std::span<const std::uint8_t> c, std::vector<std::uint8_t>& reply) {
    // Every reply echoes the command byte in byte 1.
    reply[1] = c[1];
    if (c[1] == kG4Stage) {
        const std::size_t off = c[2];
        // Stages up to six bytes at offset c[2], stopping at the 32-byte buffer's end. For
        // example, offset 30 keeps only two bytes.
        for (std::size_t i = 0; i < 6 && off + i < staged_.size(); ++i) staged_[off + i] = c[3 + i];
    } else if (c[1] == kG4Eeprom && c[7] == 0x12) {
        const std::uint32_t address = Address(c[3], c[4], c[5]);
        const std::size_t n = c[6];
        if (c[2] == kG4Read) {
            // A read returns at most six bytes, starting at reply byte 2.
            const std::vector<std::uint8_t> bytes = eeprom.Get(address, std::min<std::size_t>(n, 6));
            std::copy(bytes.begin(), bytes.end(), reply.begin() + 2);
        } else if (c[2] == kG4Commit) {
            // A commit writes the first n staged bytes, capped at 32. The staged bytes are not
            // cleared, so a later commit reuses whatever is left in them.
            eeprom.Put(address, std::span<const std::uint8_t>(staged_).first(std::min(n, staged_.size())));
            if (vanishAfterWrites.load() > 0 && vanishAfterWrites.fetch_sub(1) == 1) vanishMidCommand = true;
        }
    } else if (c[1] == kG4Query) {
        // Each stage has a two-byte pair at address 4 + 2 × stage. The default stage 1 reads
        // address 6, which Build seeds with 8 8, and replies with stage, 8, 8 in bytes 2 to 4.
        const std::uint32_t pair = 4 + 2u * id_.stage;
        const std::vector<std::uint8_t> dpi = eeprom.Get(pair, 2);
        reply[2] = id_.stage;
        reply[3] = dpi[0];
        reply[4] = dpi[1];
    }
    return true;
}

namespace gaming_g4 {
namespace {

bool Build(VirtualBus& bus, const ScenarioDevice& d, std::vector<std::shared_ptr<FeatureDevice>>& made) {
    GamingG4Mouse::Identity id;
    id.firmwareRev = d.firmwareRev;
    id.detail = static_cast<std::uint8_t>(twin::Field(d, "detail", 0));
    id.code3 = d.code3.value_or(0);
    id.code1 = d.code1.value_or(0);
    id.code2 = d.code2.value_or(0);
    auto dev = std::make_shared<GamingG4Mouse>(id);
    // Seeds twelve bytes: four zeros, then the pairs 4 4, 8 8, 16 16 and 32 32, so stage 0 reads 4
    // 4 at address 4.
    const std::uint8_t dpi[] = {0, 0, 0, 0, 4, 4, 8, 8, 16, 16, 32, 32};
    dev->eeprom.Put(0, dpi);
    InterfaceSpec spec = dev->Interface(twin::VendorOr(d, 0x1a2b), twin::ProductOr(d, 0x0500), d.Instance());
    dev->AddTo(bus, twin::Dress(spec, d));
    made.push_back(dev);
    return true;
}

std::u16string PutTypical(VirtualBus& bus, std::uint16_t productId, const std::u16string& instance) {
    // The default identity has firmware 30, so the typical mouse also carries string 198.
    return twin::PutOn<GamingG4Mouse>(bus, {}, 0x1a2b, productId, instance);
}

constexpr const char* kScenarioNames[] = {"gaming_g4"};
constexpr NamedWire kWires[] = {{"gaming_g4", &wire::kGamingG4}};
constexpr ExampleDevice kExample[] = {{"gaming_g4", {5, u"G4 model 0"}}};

}  // namespace

const Twin kTwin{"gaming_g4", kScenarioNames, Build, kWires, kExample, PutTypical};

}  // namespace gaming_g4

}  // namespace vdev
