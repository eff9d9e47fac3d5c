// The presenter overlays inside the library: the input step the raw-input
// dispatch calls, and what the trigger actions need beyond the exports.
#pragma once

#include "platform/input.h"
#include "platform/platform.h"

namespace presenter {

// Every raw mouse block, after the mouse handler, on the thread that reads
// raw input.
void OverlayInputStep(const plat::RawMouse& mouse);

// The laser pointer's window (0 until its first toggle): the one-button
// spotlight/laser action runs its hold timer on that window's thread.
plat::WindowHandle LaserWindow();

// Ends every overlay thread (window loops and workers). Overlays are never
// torn down in a running program; a test process calls this before it exits.
void EndOverlayThreads();

}  // namespace presenter
