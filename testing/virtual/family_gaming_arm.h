// The gaming ARM receiver or mouse (and its 8-bit line): its virtual twin,
// written from its wire protocol and defined in family_gaming_arm*.cpp with the
// family's twin entry vdev::gaming_arm::kTwin (testing/virtual/twins.h). It
// never calls library code.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "testing/virtual/feature_device.h"
#include "testing/virtual/twin_parts.h"
#include "testing/virtual/virtual_bus.h"

namespace vdev {

// How the family's devices check the reports they take.
namespace wire {
inline constexpr WireFormat kGaming8Bit{WireFormat::Kind::Feature, 1, 64, WireFormat::Check::XorLast};
inline constexpr WireFormat kGamingArm{WireFormat::Kind::Feature, 1, 64, WireFormat::Check::XorLast};
}  // namespace wire

// The gaming ARM receiver or mouse: identity in indexed string 199 ("AG"),
// EEPROM reads and writes by command (line byte below 11: the 8-bit line's
// commands).
class GamingArmDevice final : public FeatureDevice {
public:
    struct Identity {
        std::uint8_t line = 20, firmwareRev = 1, detail = 0, code3 = 0, code1 = 0, code2 = 0;
        std::uint8_t byte21 = 0, rateByte = 0x82;
    };
    explicit GamingArmDevice(Identity id);
    InterfaceSpec Interface(std::uint16_t vid, std::uint16_t pid, const std::u16string& instance) const;
    GamingEeprom eeprom{16384};
    // Fault knob: after this many more EEPROM write chunks (0: never) the
    // mouse leaves the bus, as when it is unplugged in the middle of a save.
    std::atomic<int> vanishAfterWrites{0};
    // The values the mouse runs with now (00 0B sets one button, 00 0A reads it).
    std::array<std::uint8_t, 4> LiveButton(std::uint8_t button) const;

protected:
    bool Answer(std::span<const std::uint8_t> command, std::vector<std::uint8_t>& reply) override;

private:
    Identity id_;
    std::array<std::array<std::uint8_t, 4>, 32> live_{};
};

}  // namespace vdev
