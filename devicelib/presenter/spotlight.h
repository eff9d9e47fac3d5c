// Spotlight and input shield: internal state the input step and the laser
// pointer reach.
#pragma once

#include <cstdint>

#include "platform/geometry.h"
#include "platform/platform.h"

namespace presenter {

bool SpotlightVisible();
plat::WindowHandle SpotlightWindow(int slot);
plat::WindowHandle ShieldWindow(int slot);
// Starts the input shield's thread unless its first window exists; waits for its windows.
void EnsureShield();
void ShowShield(int slot, const plat::Rect& monitor, bool behindSpotlight);
void HideShields();
// Input step: the pointer moved, or the wheel turned.
void SpotlightFollow();
void SpotlightWheel(std::int16_t delta);

}  // namespace presenter
