// The vendor "AM" feature device: its virtual twin, written from its wire
// protocol and defined in family_am*.cpp with the family's twin entry
// vdev::am::kTwin (testing/virtual/twins.h). It never calls library code.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "testing/virtual/feature_device.h"
#include "testing/virtual/twin_parts.h"
#include "testing/virtual/virtual_bus.h"

namespace vdev {

// The vendor "AM" feature device: feature report 0 of 33 bytes carries
// 0C 12 03 05 'A' 'M', firmware, code3, code1 and from byte 17 its name.
class AmDevice final : public FeatureDevice {
public:
    struct Identity {
        std::uint8_t firmwareRev = 1, code3 = 0, code1 = 0;
        std::string name = "AM device";
    };
    explicit AmDevice(Identity id);
    InterfaceSpec Interface(std::uint16_t vid, std::uint16_t pid, const std::u16string& instance) const;
    MaskLog masks;

protected:
    bool Answer(std::span<const std::uint8_t> command, std::vector<std::uint8_t>& reply) override;

private:
    std::vector<std::uint8_t> identity_;
};

}  // namespace vdev
