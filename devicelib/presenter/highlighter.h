// Highlighter and laser pointer: what the input step calls.
#pragma once

#include <cstdint>

#include "platform/geometry.h"

namespace presenter {

bool HighlighterVisible();
void HighlighterLeftDown(plat::Point cursor);
void HighlighterMove(plat::Point cursor);
void HighlighterLeftUp();
void HighlighterWipe();
void HighlighterWheel(std::int16_t delta);

bool LaserVisible();
void LaserFollow(plat::Point cursor);

}  // namespace presenter
