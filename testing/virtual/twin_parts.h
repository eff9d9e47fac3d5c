// Pieces several family twins share: the log of button masks a device took,
// a gaming mouse's EEPROM, the standard interface of a family's device, a
// scenario device's ids and strings put on it, and one device put on a bus.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "testing/virtual/scenario.h"
#include "testing/virtual/virtual_bus.h"

namespace vdev {

// The button masks a device took, in order: (mask, b, model code).
struct MaskCommand {
    std::uint32_t mask = 0;
    int b = 0;
    int model = 0;
    bool operator==(const MaskCommand&) const = default;
};

// Collects the masks a device took; tests read it while the library talks.
class MaskLog {
public:
    void Add(MaskCommand m);
    std::vector<MaskCommand> Masks() const;

private:
    mutable std::mutex m_;
    std::vector<MaskCommand> masks_;
};

// A gaming mouse's EEPROM, shared by the gaming families' twins.
class GamingEeprom {
public:
    explicit GamingEeprom(std::size_t bytes) : mem_(bytes, 0) {}
    void Put(std::uint32_t address, std::span<const std::uint8_t> bytes);
    std::vector<std::uint8_t> Get(std::uint32_t address, std::size_t n) const;
    std::size_t Size() const { return mem_.size(); }
    std::vector<std::uint8_t> Snapshot() const {
        std::lock_guard<std::mutex> lock(m_);
        return mem_;
    }

private:
    mutable std::mutex m_;
    std::vector<std::uint8_t> mem_;
};

namespace twin {

// A collection of the given usage, ids and report lengths.
InterfaceSpec Collection(std::uint16_t vid, std::uint16_t pid, const std::u16string& instance, std::uint16_t usagePage,
                         std::uint16_t usage, std::uint16_t feature, std::uint16_t input = 0,
                         std::uint16_t output = 0);

// The scenario device's ids (or the given defaults), instance id.
std::uint16_t VendorOr(const ScenarioDevice& d, std::uint16_t fallback);
std::uint16_t ProductOr(const ScenarioDevice& d, std::uint16_t fallback);
// Puts its strings and container id on the interface it describes.
InterfaceSpec& Dress(InterfaceSpec& spec, const ScenarioDevice& d);
// A field only the family knows, from the device's JSON; the fallback when absent.
int Field(const ScenarioDevice& d, const char* name, int fallback);
std::string TextField(const ScenarioDevice& d, const char* name, const std::string& fallback);

// 8-bit text into a report at an offset, cut at `max` bytes.
void PutText(std::vector<std::uint8_t>& report, std::size_t at, const std::string& text, std::size_t max);

// A twin of this identity put on the bus under its standard interface;
// returns the interface's path.
template <typename Device>
std::u16string PutOn(VirtualBus& bus, typename Device::Identity id, std::uint16_t vid, std::uint16_t pid,
                     const std::u16string& instance) {
    auto dev = std::make_shared<Device>(std::move(id));
    InterfaceSpec spec = dev->Interface(vid, pid, instance);
    std::u16string path = spec.path;
    dev->AddTo(bus, std::move(spec));
    return path;
}

}  // namespace twin
}  // namespace vdev
