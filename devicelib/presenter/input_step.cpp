// The overlays' reactions to one raw mouse block.
#include "devicelib/presenter/highlighter.h"
#include "devicelib/presenter/magnifier.h"
#include "devicelib/presenter/overlay_common.h"
#include "devicelib/presenter/overlays.h"
#include "devicelib/presenter/snap.h"
#include "devicelib/presenter/spotlight.h"

namespace presenter {

// Left-down and movement exclude each other within one block, so a press that comes with motion
// only starts the stroke or selection; release, right-up and wheel handlers run after either.
void OverlayInputStep(const plat::RawMouse& mouse) {
    const bool anyShown = SpotlightVisible() || HighlighterVisible() || LaserVisible() || SnapVisible() ||
                          MagnifierVisible();
    if (!anyShown) return;
    const std::uint16_t flags = mouse.buttonFlags;
    const plat::Point cursor = Cursor();
    // Motion is judged from the raw block's deltas, but the handlers get the system cursor
    // position.
    const bool moved = mouse.lastX != 0 || mouse.lastY != 0;
    if (flags & plat::kRawLeftDown) {
        HighlighterLeftDown(cursor);
        SnapLeftDown(cursor);
    } else if (moved) {
        SpotlightFollow();
        MagnifierFollow();
        HighlighterMove(cursor);
        SnapMove(cursor);
    }
    if (flags & plat::kRawLeftUp) {
        HighlighterLeftUp();
        SnapLeftUp(cursor);
    }
    if (flags & plat::kRawRightUp) {
        HighlighterWipe();
        SnapRightUp();
    }
    // Runs on every block while any overlay shows; LaserFollow checks the laser's own visibility.
    LaserFollow(cursor);
    if (flags & plat::kRawWheel) {
        SpotlightWheel(mouse.buttonData);
        HighlighterWheel(mouse.buttonData);
    }
}

}  // namespace presenter
