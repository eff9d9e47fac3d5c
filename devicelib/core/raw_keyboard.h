// The raw keyboard handler: keeps its own modifier state from scan codes,
// switches pointer slow-down, and reports every key as event 13.
#pragma once

#include <cstdint>

#include "platform/input.h"

namespace amlib {

// The key record that event 13 points at.
struct KeyEventRecord {
    std::int32_t modifiers = 0;   // low byte: the modifier bits of input_state.h
    std::int32_t virtualKey = 0;
    std::int32_t scanCode = 0;
    std::int32_t keyDown = 0;     // 1 press, 0 release
};
static_assert(sizeof(KeyEventRecord) == 16, "key record is four 32-bit fields");

// The modifier bit of a scan code (0xE000 added for E0/E1 keys); 0 for others.
int ModifierOfScanCode(std::uint32_t scan);

// Called by the raw-input dispatch on the message-window thread.
void HandleRawKeyboard(const plat::RawInputBlock& block);

}  // namespace amlib
