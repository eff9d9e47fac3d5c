// The vendor "BT" device: its virtual twin, written from its wire protocol and
// defined in family_bt*.cpp with the family's twin entry vdev::bt::kTwin
// (testing/virtual/twins.h). It never calls library code.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "testing/virtual/feature_device.h"
#include "testing/virtual/twin_parts.h"
#include "testing/virtual/virtual_bus.h"

namespace vdev {

// The vendor "BT" device: output report 7 asks, input report 7 answers with
// 12 'B' 'T', codes, rate and radio address; output report 07 01 0C 12 03 05
// sets the button mask.
class BtDevice final : public FeatureDevice {
public:
    struct Identity {
        std::uint8_t firmwareRev = 9, code3 = 0, detail = 0;
        std::uint16_t rate = 1000;  // the device counts 255 per high step
        std::array<std::uint8_t, 8> address = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0, 0};
    };
    explicit BtDevice(Identity id);
    InterfaceSpec Interface(std::uint16_t vid, std::uint16_t pid, const std::u16string& instance) const;
    bool GetInputReport(std::uint8_t* buf, std::size_t len) override;
    MaskLog masks;

protected:
    bool Answer(std::span<const std::uint8_t>, std::vector<std::uint8_t>&) override { return false; }
    bool AnswerOutput(std::span<const std::uint8_t> report) override;

private:
    Identity id_;
    std::mutex m_;
    std::vector<std::uint8_t> input_;
};

}  // namespace vdev
