// Entry point for WM_INPUT on the message window: reads the raw-input block
// and hands it to the handler of its type.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/input.h"

namespace amlib {

// A block of this many bytes or more is not read.
constexpr std::size_t kRawInputBufferBytes = 1000;

// Called on the message-window thread with the raw-input handle of a WM_INPUT.
// Oversized blocks and blocks whose read size differs from the announced one
// are dropped without a word.
void OnRawInput(std::intptr_t rawInputHandle);

// The part after the read: event 14 when raw-input events are on, then the
// mouse handler, the raw keyboard handler or the vendor report decoder.
void DispatchRawBlock(const plat::RawInputBlock& block);

}  // namespace amlib
