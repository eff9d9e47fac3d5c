// The rounded-rectangle outline: segment order and coordinates.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "devicelib/util/round_path.h"

namespace {

using amlib::OutlineSegment;
using amlib::RoundRectOutline;

// A line segment: two points, with the two unused slots left zero.
OutlineSegment L(int x1, int y1, int x2, int y2) {
    OutlineSegment s;
    s.kind = OutlineSegment::kLine;
    s.pointCount = 2;
    s.points = {{{x1, y1}, {x2, y2}, {}, {}}};
    return s;
}

// A cubic Bezier segment: start point, two control points and end point.
OutlineSegment B(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    OutlineSegment s;
    s.kind = OutlineSegment::kBezier;
    s.pointCount = 4;
    s.points = {{{x1, y1}, {x2, y2}, {x3, y3}, {x4, y4}}};
    return s;
}

struct OutlineCase {
    const char* what;
    int corner, type;
    std::vector<OutlineSegment> expected;
};

// x 10, y 20, width 100, height 50: right 110, bottom 70.
TEST(RoundRectOutline, TableOfTypesAndCorners) {
    // Four lines clockwise from the top-left corner, the outline expected whenever corner is 0.
    const std::vector<OutlineSegment> rectangle = {L(10, 20, 110, 20), L(110, 20, 110, 70), L(110, 70, 10, 70),
                                                   L(10, 70, 10, 20)};
    // Type 1 rounds only the bottom corners, type 2 only the top ones, and type 3 all four. With
    // corner 8, the right edge runs down to 70 - 8 = 62, its control points sit 4 from the corner
    // at (110, 66) and (106, 70), and the curve ends at 110 - 8 = 102. With corner -4 the same
    // offsets push the lines outward: the top runs from 10 - 4 = 6 to 110 + 4 = 114.
    const std::vector<OutlineCase> cases = {
        {"type 1, corner 8", 8, 1,
         {L(10, 20, 110, 20), L(110, 20, 110, 62), B(110, 62, 110, 66, 106, 70, 102, 70), L(102, 70, 18, 70),
          B(18, 70, 14, 70, 10, 66, 10, 62), L(10, 62, 10, 20)}},
        {"type 2, corner 8", 8, 2,
         {L(18, 20, 102, 20), B(102, 20, 106, 20, 110, 24, 110, 28), L(110, 28, 110, 70), L(110, 70, 10, 70),
          L(10, 70, 10, 28), B(10, 28, 10, 24, 14, 20, 18, 20)}},
        {"type 3, corner 8", 8, 3,
         {L(18, 20, 102, 20), B(102, 20, 106, 20, 110, 24, 110, 28), L(110, 28, 110, 62),
          B(110, 62, 110, 66, 106, 70, 102, 70), L(102, 70, 18, 70), B(18, 70, 14, 70, 10, 66, 10, 62),
          L(10, 62, 10, 28), B(10, 28, 10, 24, 14, 20, 18, 20)}},
        {"type 1, corner 0", 0, 1, rectangle},
        {"type 2, corner 0", 0, 2, rectangle},
        {"type 3, corner 0", 0, 3, rectangle},
        {"odd corner: control points at corner / 2 rounded down", 9, 3,
         {L(19, 20, 101, 20), B(101, 20, 106, 20, 110, 24, 110, 29), L(110, 29, 110, 61),
          B(110, 61, 110, 66, 106, 70, 101, 70), L(101, 70, 19, 70), B(19, 70, 14, 70, 10, 66, 10, 61),
          L(10, 61, 10, 29), B(10, 29, 10, 24, 14, 20, 19, 20)}},
        {"negative corner: no curves, lines keep the offsets", -4, 0,
         {L(6, 20, 114, 20), L(110, 16, 110, 74), L(114, 70, 6, 70), L(10, 74, 10, 16)}},
    };
    for (const OutlineCase& c : cases) {
        SCOPED_TRACE(c.what);
        // SCOPED_TRACE puts the case text on any failure reported inside the loop.
        EXPECT_EQ(RoundRectOutline(10, 20, 100, 50, c.corner, c.type), c.expected);
    }
}

// Types 0, 4, -1 and 1000 all have to match the type 3 outline exactly.
TEST(RoundRectOutline, AnyOtherTypeIsAllRound) {
    const auto allRound = RoundRectOutline(10, 20, 100, 50, 8, 3);
    for (int type : {0, 4, -1, 1000}) EXPECT_EQ(RoundRectOutline(10, 20, 100, 50, 8, type), allRound) << type;
}

// Right is INT_MAX + 1, so the end point of the first segment wraps to INT_MIN, and the bottom
// does the same in the second.
TEST(RoundRectOutline, ExtremeCoordinatesWrap) {
    // Right and bottom wrap past INT_MAX instead of overflowing.
    const auto outline = RoundRectOutline(INT_MAX, INT_MAX, 1, 1, 0, 1);
    ASSERT_EQ(outline.size(), 4u);
    EXPECT_EQ(outline[0].points[1].x, INT_MIN);
    EXPECT_EQ(outline[1].points[1].y, INT_MIN);
}

}  // namespace
