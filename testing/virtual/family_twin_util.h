// Small pieces the family twins share: the standard interface of a family's
// device, and a scenario device's ids and strings put on it.
#pragma once

#include <cstdint>
#include <string>

#include "testing/virtual/scenario.h"
#include "testing/virtual/virtual_bus.h"

namespace vdev::twin {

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

}  // namespace vdev::twin
