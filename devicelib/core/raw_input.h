// Entry point for WM_INPUT on the message window.
#pragma once

#include <cstdint>

namespace amlib {

// Called on the message-window thread with the raw-input handle of a WM_INPUT.
void OnRawInput(std::intptr_t rawInputHandle);

}  // namespace amlib
