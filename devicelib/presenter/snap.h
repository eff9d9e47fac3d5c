// Screen snap: the state the input step and the save share.
#pragma once

#include "devicelib/presenter/geometry.h"
#include "platform/platform.h"

namespace presenter {

bool SnapVisible();
void SnapLeftDown(plat::Point cursor);
void SnapMove(plat::Point cursor);
void SnapLeftUp(plat::Point cursor);
void SnapRightUp();

struct SnapCopy {
    plat::WindowHandle window = 0;
    SnapSelection selection;
    plat::Rect monitor;  // monitor slot 0 when the overlay was shown
};
SnapCopy CurrentSnap();

}  // namespace presenter
