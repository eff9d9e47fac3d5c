// The Mosart receivers (Win8 and classic): its virtual twin, written from its
// wire protocol and defined in family_mosart*.cpp with the family's twin entry
// vdev::mosart::kTwin (testing/virtual/twins.h). It never calls library code.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "testing/virtual/feature_device.h"
#include "testing/virtual/virtual_bus.h"

namespace vdev {

// The Mosart receiver: feature report 1 answers the request set before it;
// "MO8" in bytes 2 to 4 for the Win8 receiver, indexed string 148 for the
// classic one.
class MosartReceiver final : public FeatureDevice {
public:
    struct Identity {
        bool win8 = false;
        std::uint8_t firmwareRev = 5;
        std::optional<std::array<std::uint8_t, 4>> string148;  // '2' '3' 0 firmware for a classic receiver
    };
    explicit MosartReceiver(Identity id);
    InterfaceSpec Interface(std::uint16_t vid, std::uint16_t pid, const std::u16string& instance) const;

protected:
    bool Answer(std::span<const std::uint8_t> command, std::vector<std::uint8_t>& reply) override;

private:
    Identity id_;
};

}  // namespace vdev
