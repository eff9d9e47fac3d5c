#include "devicelib/core/mouse_handler.h"

namespace amlib {

// The mouse actions are being built; until then a raw mouse block is left alone.
void HandleRawMouse(const plat::RawInputBlock&) {}

}  // namespace amlib
