// The Muchip and Nordic receivers: its virtual twin, written from its wire
// protocol and defined in family_muchip*.cpp with the family's twin entry
// vdev::muchip::kTwin (testing/virtual/twins.h). It never calls library code.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "testing/virtual/feature_device.h"
#include "testing/virtual/virtual_bus.h"

namespace vdev {

// How the family's devices check the reports they take.
namespace wire {
inline constexpr WireFormat kMuchip{WireFormat::Kind::File, 0, 0, WireFormat::Check::None};
}  // namespace wire

// The Muchip or Nordic receiver: file-style writes of 8 bytes, replies read
// back; the version reply tells the two apart.
class MuchipReceiver final : public FeatureDevice {
public:
    struct Identity {
        bool nordic = false;
        std::uint8_t info = 7, firmwareRev = 3;
        std::uint32_t version = 0x0102;  // Nordic: three bytes
        bool helloAsText = false;        // answers '1' instead of 1
    };
    explicit MuchipReceiver(Identity id);
    InterfaceSpec Interface(std::uint16_t vid, std::uint16_t pid, const std::u16string& instance) const;

protected:
    bool Answer(std::span<const std::uint8_t> command, std::vector<std::uint8_t>& reply) override;

private:
    Identity id_;
};

}  // namespace vdev
