// The PAR2801 device: its virtual twin, written from its wire protocol and
// defined in family_par2801*.cpp with the family's twin entry
// vdev::par2801::kTwin (testing/virtual/twins.h). It never calls library code.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "testing/virtual/feature_device.h"
#include "testing/virtual/twin_parts.h"
#include "testing/virtual/virtual_bus.h"

namespace vdev {

// How the family's devices check the reports they take.
namespace wire {
inline constexpr WireFormat kPar2801{WireFormat::Kind::Feature, 5, 21, WireFormat::Check::None};
}  // namespace wire

// The PAR2801 device: "AB" to identify with its codes, kind bits, rate and
// radio address; newer firmware tells its PC index, maker text and name.
class Par2801Device final : public FeatureDevice {
public:
    struct Identity {
        std::uint8_t code1 = 0, firmwareRev = 70, code3 = 0, detail = 0, kind = 0;  // kind: reply byte 7
        std::uint8_t rate = 50, rateCode = 1, byte17 = 0, status1 = 0, status2 = 0, build = 0;
        std::array<std::uint8_t, 6> radio = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};  // reply bytes 11 to 16
        bool extendedInfo = true;
        std::uint8_t pcIndex = 2;
        std::string maker = "PAR maker";
        std::string ownName = "Own name";  // for models from 40 on
    };
    explicit Par2801Device(Identity id);
    InterfaceSpec Interface(std::uint16_t vid, std::uint16_t pid, const std::u16string& instance) const;
    MaskLog masks;

    // EEPROM (types 12 and 13) and the firmware update (family_par2801_memory.cpp).
    std::vector<std::uint8_t> Eeprom() const;
    void SetEeprom(std::size_t address, const std::vector<std::uint8_t>& bytes);
    // The image as committed page by page, and whether the close's size and
    // sum matched it.
    std::vector<std::uint8_t> Image() const;
    bool ImageVerified() const;
    // The next N page writes are lost on the way (the page is then incomplete).
    std::atomic<int> dropPageWrites{0};

protected:
    bool Answer(std::span<const std::uint8_t> command, std::vector<std::uint8_t>& reply) override;

private:
    bool AnswerMemory(std::span<const std::uint8_t> c, std::vector<std::uint8_t>& reply);
    Identity id_;
    mutable std::mutex memory_;
    std::vector<std::uint8_t> eeprom_ = std::vector<std::uint8_t>(16384, 0xFF);
    std::array<std::uint8_t, 128> staged_{};
    int updateStep_ = 0;  // 1 update mode asked, 2 unlocked, 3 erased: takes pages
    std::size_t page_ = 0;
    std::array<std::uint8_t, 1792> pageBytes_{};
    std::array<bool, 112> pageHas_{};
    int pageLast_ = -1;
    std::vector<std::uint8_t> image_;
    bool verified_ = false;
};

}  // namespace vdev
