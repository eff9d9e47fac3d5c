// The gaming ARM receiver or mouse, as its firmware answers: identity in
// indexed string 199, EEPROM reads and writes by command.
#include <algorithm>

#include "testing/virtual/family_gaming_arm.h"
#include "testing/virtual/twin_parts.h"
#include "testing/virtual/twins.h"

namespace vdev {

namespace {

constexpr std::uint8_t kFirst8BitLine = 11;  // line bytes below it: the 8-bit line
// ARM line: 00 02 lo hi n reads, 00 03 lo hi n data writes; the 8-bit line
// puts 01 before the same sub-commands.
constexpr std::uint8_t kArmRead = 0x02, kArmWrite = 0x03, k8BitPrefix = 0x01;
// ARM line: 00 0A button reads a button's live values, 00 0B button t v1 v2 v3 sets them.
constexpr std::uint8_t kArmLiveRead = 0x0A, kArmLiveWrite = 0x0B;

// Joins two command bytes into a 16-bit address, low byte first. For example, lo 0x34 and hi 0x12
// give 0x1234.
std::uint32_t Address(std::uint8_t lo, std::uint8_t hi) { return lo | (hi << 8); }

}  // namespace

// The wire format is chosen once, from the line byte, by the same test that Answer uses to expect
// or skip the prefix.
GamingArmDevice::GamingArmDevice(Identity id)
    : FeatureDevice(id.line < kFirst8BitLine ? wire::kGaming8Bit : wire::kGamingArm), id_(id) {}

InterfaceSpec GamingArmDevice::Interface(std::uint16_t vid, std::uint16_t pid, const std::u16string& instance) const {
    InterfaceSpec s = twin::Collection(vid, pid, instance, 0xFF18, 1, 64);
    // Indexed string 199 is 256 bytes. Bytes 2 to 9 hold 'A' 'G', line, firmwareRev, detail,
    // code3, code1 and code2. Byte 21 holds byte21, byte 24 holds rateByte, and every other byte
    // stays zero.
    std::vector<std::uint8_t> str(256, 0);
    const std::uint8_t head[] = {0, 0, 'A', 'G', id_.line, id_.firmwareRev, id_.detail, id_.code3, id_.code1, id_.code2};
    std::copy(std::begin(head), std::end(head), str.begin());
    str[21] = id_.byte21;
    str[24] = id_.rateByte;
    s.indexedStrings[199] = str;
    return s;
}

// The sub-command, address and count sit one byte later on the 8-bit line. For example, ARM 00 02
// 10 00 08 and 8-bit 00 01 02 10 00 08 both read 8 bytes at 0x0010 into reply bytes 2 to 9.
bool GamingArmDevice::Answer(std::span<const std::uint8_t> c, std::vector<std::uint8_t>& reply) {
    const bool line8 = id_.line < kFirst8BitLine;
    std::size_t at = 1;
    // An 8-bit command without the 01 prefix is accepted but leaves reply byte 1 unset.
    if (line8 && c[at++] != k8BitPrefix) return true;
    reply[1] = c[at];
    const std::uint8_t sub = c[at];
    const std::uint32_t address = Address(c[at + 1], c[at + 2]);
    // Reads and writes move at most 32 bytes per command, whatever count is asked for.
    const std::size_t n = std::min<std::size_t>(c[at + 3], 32);
    if (sub == kArmRead) {
        const std::vector<std::uint8_t> bytes = eeprom.Get(address, n);
        std::copy(bytes.begin(), bytes.end(), reply.begin() + 2);
    } else if (sub == kArmWrite) {
        // Write data starts right after the count. It takes at most n bytes and never the
        // command's last byte. For a 64-byte ARM command, that allows up to 58 bytes, so the cap
        // of 32 applies.
        eeprom.Put(address, c.subspan(at + 4, std::min(n, c.size() - at - 5)));
        // The countdown runs only while the knob is positive. The write that takes it from 1 to 0
        // marks the device as vanished. With the knob at 2, the second write does this; with 0, no
        // write ever does.
        if (vanishAfterWrites.load() > 0 && vanishAfterWrites.fetch_sub(1) == 1) vanishMidCommand = true;
    } else if (!line8 && sub == kArmLiveWrite && c[2] < live_.size()) {
        std::copy_n(c.begin() + 3, 4, live_[c[2]].begin());
    } else if (!line8 && sub == kArmLiveRead && c[2] < live_.size()) {
        std::copy(live_[c[2]].begin(), live_[c[2]].end(), reply.begin() + 2);
    }
    // Every command counts as answered. A sub-command not handled here gets only its echo in byte
    // 1.
    return true;
}

// A button number out of range reads as four zeros.
std::array<std::uint8_t, 4> GamingArmDevice::LiveButton(std::uint8_t button) const {
    return button < live_.size() ? live_[button] : std::array<std::uint8_t, 4>{};
}

namespace gaming_arm {
namespace {

bool Build(VirtualBus& bus, const ScenarioDevice& d, std::vector<std::shared_ptr<FeatureDevice>>& made) {
    GamingArmDevice::Identity id;
    id.line = static_cast<std::uint8_t>(twin::Field(d, "line", 20));
    id.firmwareRev = d.firmwareRev;
    id.detail = static_cast<std::uint8_t>(twin::Field(d, "detail", 0));
    id.code3 = d.code3.value_or(0);
    id.code1 = d.code1.value_or(0);
    id.code2 = d.code2.value_or(0);
    auto dev = std::make_shared<GamingArmDevice>(id);
    // Seeds EEPROM bytes 0 to 10: three zeros, then the equal pairs 4 4, 8 8, 16 16 and 32 32.
    const std::uint8_t dpi[] = {0, 0, 0, 4, 4, 8, 8, 16, 16, 32, 32};
    dev->eeprom.Put(0, dpi);
    // Vendor 0x1a2b and product 0x0300 apply unless the scenario sets its own.
    InterfaceSpec spec = dev->Interface(twin::VendorOr(d, 0x1a2b), twin::ProductOr(d, 0x0300), d.Instance());
    dev->AddTo(bus, twin::Dress(spec, d));
    made.push_back(dev);
    return true;
}

std::u16string PutTypical(VirtualBus& bus, std::uint16_t productId, const std::u16string& instance) {
    return twin::PutOn<GamingArmDevice>(bus, {}, 0x1a2b, productId, instance);
}

constexpr const char* kScenarioNames[] = {"gaming_arm"};
constexpr NamedWire kWires[] = {{"gaming_8bit", &wire::kGaming8Bit}, {"gaming_arm", &wire::kGamingArm}};
constexpr ExampleDevice kExample[] = {{"gaming_arm", {3, u"Gaming RX[ARM model 12]"}}};

}  // namespace

const Twin kTwin{"gaming_arm", kScenarioNames, Build, kWires, kExample, PutTypical};

}  // namespace gaming_arm

}  // namespace vdev
