// PAR receiver pieces that its refresh reuses.
#pragma once

#include <cstdint>

#include "devicelib/amlib.h"

namespace amlib::par2403 {

// Fills the six paired-device slots from identity string 199 (240 bytes):
// in-use and connected bits, then nine bytes per slot.
void FillSlots(AM_ITEM_DEF& rec, const std::uint8_t* identity);

// Updates a listed record from a fresh identity string as the detector filled
// it: the single device (type 16) only its version and info byte; a receiver
// its codes, firmware, build, status bytes, versions and all six slots.
void RefreshFromIdentity(AM_ITEM_DEF& rec, const std::uint8_t* identity);

}  // namespace amlib::par2403
