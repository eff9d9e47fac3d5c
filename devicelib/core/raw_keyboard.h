// The raw keyboard handler: keeps its own modifier state from scan codes,
// switches pointer slow-down, and reports every key as event 13.
#pragma once

#include <cstdint>

#include "devicelib/amlib.h"
#include "platform/input.h"

namespace amlib {

// The key record that event 13 points at (amlib.h); the modifier bits are
// those of input_state.h.
using KeyEventRecord = AM_KEY_EVENT_DEF;

// The modifier bit of a scan code (0xE000 added for E0/E1 keys); 0 for others.
int ModifierOfScanCode(std::uint32_t scan);

// Called by the raw-input dispatch on the message-window thread.
void HandleRawKeyboard(const plat::RawInputBlock& block);

}  // namespace amlib
