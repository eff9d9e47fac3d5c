// The overlays' pictures as pure functions of their state, so the painting
// can be checked pixel by pixel without windows.
#pragma once

#include "devicelib/presenter/geometry.h"
#include "platform/overlay.h"

namespace presenter {

// One monitor's spotlight picture: dimmed, with the hole of the region left
// fully transparent too, for systems that shape layered windows by their
// pixels' alpha rather than by the window region.
plat::Pixels SpotlightPicture(const plat::OverlayRegion& region);

// The laser dot with its glow, (6s + 2) square, centred at (3s, 3s).
// Style 1 is green, any other red.
plat::Pixels LaserPicture(int s, int style);

// One frame of the snap overlay of `width` x `height` (client pixels).
plat::Pixels SnapFrame(int width, int height, const SnapSelection& sel, bool selecting, plat::Point cursorClient);

// The captured pixels of a lasso snap with everything outside the loop
// transparent; `outline` in capture coordinates.
void CutToLasso(plat::Pixels& captured, const std::vector<plat::Point>& outline);

}  // namespace presenter
