// The handler of every raw mouse block that reaches the message window:
// active-device notification, tilt and wheel functions, the move-function
// hand-off, pointer slow-down, and button transitions into trigger input.
#pragma once

#include "platform/input.h"

namespace amlib {

// Called by the raw-input dispatch on the message-window thread.
void HandleRawMouse(const plat::RawInputBlock& block);

}  // namespace amlib
