// The keyboard known by its serial number: its virtual twin, written from its
// wire protocol and defined in family_keyboard*.cpp with the family's twin
// entry vdev::keyboard::kTwin (testing/virtual/twins.h). It never calls library
// code.
#pragma once

#include <cstdint>
#include <string>

#include "testing/virtual/virtual_bus.h"

namespace vdev {

// The keyboard known by its fixed serial number (it answers no command).
InterfaceSpec FixedSerialKeyboard(std::uint16_t vid, std::uint16_t pid, const std::u16string& instance,
                                  std::u16string serial = u"TZR-PL846NV");

}  // namespace vdev
