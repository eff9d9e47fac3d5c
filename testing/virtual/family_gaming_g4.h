// The gaming G4 mouse: its virtual twin, written from its wire protocol and
// defined in family_gaming_g4*.cpp with the family's twin entry
// vdev::gaming_g4::kTwin (testing/virtual/twins.h). It never calls library
// code.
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
inline constexpr WireFormat kGamingG4{WireFormat::Kind::Feature, 0, 9, WireFormat::Check::XorLastUnlessCommand9};
}  // namespace wire

// The gaming G4 mouse: identity in indexed string 199 ("ARG") and, from
// firmware 28, codes in 198; EEPROM staged six bytes at a time and committed.
class GamingG4Mouse final : public FeatureDevice {
public:
    struct Identity {
        std::uint8_t firmwareRev = 30, detail = 0, code3 = 0, code1 = 0, code2 = 0;
        std::uint8_t stage = 1;
    };
    explicit GamingG4Mouse(Identity id);
    InterfaceSpec Interface(std::uint16_t vid, std::uint16_t pid, const std::u16string& instance) const;
    GamingEeprom eeprom{65536};
    // Fault knob: after this many more commits (0: never) the mouse leaves the bus.
    std::atomic<int> vanishAfterWrites{0};

protected:
    bool Answer(std::span<const std::uint8_t> command, std::vector<std::uint8_t>& reply) override;

private:
    Identity id_;
    std::array<std::uint8_t, 32> staged_{};
};

}  // namespace vdev
