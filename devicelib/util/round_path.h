// The outline of a rectangle with rounded corners, as a list of lines and
// cubic Béziers. AM_MISC_CreateRoundPath appends it to a GDI+ path; keeping
// the geometry here lets it run without GDI+.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace amlib {

struct OutlinePoint {
    int x = 0, y = 0;
    bool operator==(const OutlinePoint&) const = default;
};

struct OutlineSegment {
    enum Kind : std::uint8_t { kLine, kBezier };
    Kind kind = kLine;
    int pointCount = 0;  // 2 for a line, 4 for a Bézier
    std::array<OutlinePoint, 4> points{};
    bool operator==(const OutlineSegment&) const = default;
};

// type 1: square top, round bottom; type 2: round top, square bottom; any
// other type: all four corners round. Corners are drawn only when corner > 0;
// the lines keep their corner offsets either way. Coordinates wrap in 32 bits
// rather than overflow, as the drawing code always did.
std::vector<OutlineSegment> RoundRectOutline(int x, int y, int width, int height, int corner, int type);

}  // namespace amlib
