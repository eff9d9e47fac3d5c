// The AIT receiver: its virtual twin, written from its wire protocol and
// defined in family_ait*.cpp with the family's twin entry vdev::ait::kTwin
// (testing/virtual/twins.h). It never calls library code.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "testing/virtual/feature_device.h"
#include "testing/virtual/twin_parts.h"
#include "testing/virtual/virtual_bus.h"

namespace vdev {

// How the family's devices check the reports they take.
namespace wire {
inline constexpr WireFormat kAit{WireFormat::Kind::Feature, 0, 9, WireFormat::Check::XorLast};
}  // namespace wire

// The AIT receiver: "AJ" to identify, "IR" to the report-mode request when
// its firmware has it; the button mask only after the unlock request.
class AitReceiver final : public FeatureDevice {
public:
    struct Identity {
        std::uint8_t firmwareRev = 30, model = 0, info = 0;
        std::uint8_t versionHigh = 0, versionMid = 0;  // the low byte is the reply's last byte
        bool answersIr = true;
        std::uint8_t reportMode = 3, irModel = 0;
        std::optional<std::uint8_t> string199;  // first byte of indexed string 199, when it has one
    };
    explicit AitReceiver(Identity id);
    InterfaceSpec Interface(std::uint16_t vid, std::uint16_t pid, const std::u16string& instance) const;
    MaskLog masks;

    // The commands it carried out (each right after an unlock), bytes 1 to 7.
    std::vector<std::vector<std::uint8_t>> Taken() const;
    // Its EEPROM, changed by the write command while the EEPROM is open.
    std::array<std::uint8_t, 256> Eeprom() const;
    void SetEeprom(std::uint8_t address, std::uint8_t value);
    // What identify and report mode answer from now on.
    void SetIdentity(Identity id);

protected:
    bool Answer(std::span<const std::uint8_t> command, std::vector<std::uint8_t>& reply) override;
    // An EEPROM read's reply carries seven data bytes in bytes 2 to 8, where
    // other replies carry the checksum.
    bool SealsReplyTo(std::span<const std::uint8_t> command) const override;

private:
    bool Carry(std::span<const std::uint8_t> c, std::vector<std::uint8_t>& reply);

    mutable std::mutex state_;  // what the test reads and sets while the library talks to it
    Identity id_;
    bool unlocked_ = false;
    bool eepromOpen_ = false;
    std::array<std::uint8_t, 256> eeprom_{};
    std::vector<std::vector<std::uint8_t>> taken_;
};

}  // namespace vdev
