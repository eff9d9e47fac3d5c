#include <gtest/gtest.h>

#include <string>

#include "devicelib/presenter/canvas.h"
#include "devicelib/presenter/pictures.h"

namespace {

std::uint32_t Alpha(std::uint32_t argb) { return argb >> 24; }

TEST(Canvas, RoundCappedLineCoversItsWidthAndEnds) {
    plat::Pixels px(100, 40, 0);
    presenter::DrawLine(px, {20, 20}, {80, 20}, 10, 0xFFFF0000, presenter::Blend::Copy);
    EXPECT_EQ(px.At(50, 20), 0xFFFF0000u);
    EXPECT_EQ(px.At(50, 16), 0xFFFF0000u);
    EXPECT_EQ(px.At(50, 26), 0u);       // beyond half the width
    EXPECT_EQ(px.At(16, 20), 0xFFFF0000u);  // the round start cap
    EXPECT_EQ(px.At(15, 15), 0u);       // outside the cap's circle
}

TEST(Canvas, SourceOverMixesStraightAlpha) {
    EXPECT_EQ(presenter::BlendOver(0xFF0000FF, 0x80FF0000), 0xFF80007Fu);
    EXPECT_EQ(presenter::BlendOver(0x00000000, 0x80FF0000), 0x80FF0000u);
    EXPECT_EQ(presenter::BlendOver(0x12345678, 0xFF00FF00), 0xFF00FF00u);
}

TEST(Canvas, PolygonUsesTheAlternateRule) {
    // A loop drawn twice around the same square: crossing twice is outside.
    plat::Pixels px(30, 30, 0);
    const std::vector<plat::Point> square = {{5, 5}, {25, 5}, {25, 25}, {5, 25}};
    presenter::FillPolygon(px, square, 0xFF00FF00);
    EXPECT_EQ(px.At(15, 15), 0xFF00FF00u);
    EXPECT_EQ(px.At(2, 2), 0u);
    plat::Pixels twice(30, 30, 0);
    std::vector<plat::Point> doubled = square;
    doubled.insert(doubled.end(), square.begin(), square.end());
    presenter::FillPolygon(twice, doubled, 0xFF00FF00);
    EXPECT_EQ(twice.At(15, 15), 0u);
}

TEST(SpotlightPicture, DimmedWithTheRegionsHoleTransparent) {
    const plat::OverlayRegion region = presenter::SpotlightRegion({0, 0, 800, 600}, {400, 300}, 100);
    const plat::Pixels px = presenter::SpotlightPicture(region);
    ASSERT_EQ(px.width, 800);
    EXPECT_EQ(px.At(400, 300), 0u);
    EXPECT_EQ(px.At(305, 300), 0u);  // the straight edge
    EXPECT_EQ(px.At(302, 202), 0xB4000000u);  // the rounded corner is cut off
    EXPECT_EQ(px.At(340, 240), 0u);
    EXPECT_EQ(px.At(10, 10), 0xB4000000u);
    EXPECT_EQ(px.At(500, 300), 0xB4000000u);  // right and bottom exclusive
}

TEST(LaserPicture, DotAtTheCentreRingsAroundItTransparentElsewhere) {
    for (int style : {0, 1}) {
        const int s = 64;
        const plat::Pixels px = presenter::LaserPicture(s, style);
        ASSERT_EQ(px.width, 6 * s + 2);
        const std::uint32_t centre = px.At(3 * s, 3 * s);
        EXPECT_GE(Alpha(centre), 0xB4u);
        if (style == 1) {
            EXPECT_EQ((centre >> 8) & 0xFF, 0xFFu) << std::hex << centre;
            EXPECT_LT((centre >> 16) & 0xFF, 0x40u);
        } else {
            EXPECT_EQ((centre >> 16) & 0xFF, 0xFFu) << std::hex << centre;
            EXPECT_LT((centre >> 8) & 0xFF, 0x40u);
        }
        EXPECT_EQ(px.At(0, 0), 0u);
        EXPECT_EQ(px.At(3 * s + s, 3 * s), 0u);  // beyond the glow
    }
}

TEST(SnapFrame, RectangleResultDimsAllButTheRectangle) {
    presenter::SnapSelection sel;
    sel.mode = 1;
    sel.start = {100, 100};
    sel.current = {300, 200};
    sel.path.assign(12, {150, 150});
    const plat::Pixels px = presenter::SnapFrame(640, 480, sel, false, {600, 400});
    EXPECT_EQ(px.At(50, 50), 0xB4000000u);
    EXPECT_EQ(px.At(200, 150), 0x01000000u);
    EXPECT_EQ(px.At(299, 199), 0x01000000u);
    EXPECT_EQ(px.At(300, 200), 0xB4000000u);
    // The crosshair at the cursor.
    EXPECT_EQ(px.At(600, 400), 0xC8FF1919u);
    EXPECT_EQ(px.At(610, 400), 0xC8FF1919u);
}

TEST(SnapFrame, NothingSelectedLeavesTheScreenClearWithAnOutlineWhileDragging) {
    presenter::SnapSelection sel;
    sel.mode = 0;
    sel.path = {{100, 100}, {200, 100}, {200, 100}, {200, 200}};
    const plat::Pixels idle = presenter::SnapFrame(300, 300, sel, false, {0, 0});
    EXPECT_EQ(idle.At(150, 150), 0x01000000u);
    const plat::Pixels dragging = presenter::SnapFrame(300, 300, sel, true, {0, 0});
    EXPECT_EQ(dragging.At(150, 150), 0x01000000u);
    EXPECT_EQ(dragging.At(100, 100), 0xB4000000u);  // the thin inner pass over the red dashes
    EXPECT_EQ(dragging.At(102, 101), 0xFFFF2020u);
}

// Both passes of the dragged outline are dashed: the red pass 3 wide (dashes
// of 9, gaps of 3), the dim pass over it 1 wide (dashes of 3, gaps of 1). Red
// shows through the dim pass's gaps, the cleared screen where both have one.
TEST(SnapFrame, DraggedOutlineKeepsItsDashesInBothPasses) {
    auto RowOf = [](const plat::Pixels& px, int y, int x0, int x1) {
        std::string row;
        for (int x = x0; x < x1; ++x) {
            const std::uint32_t p = px.At(x, y);
            row += p == 0xB4000000u ? 'd' : p == 0xFFFF2020u ? 'R' : p == 0x01000000u ? '.' : '?';
        }
        return row;
    };
    presenter::SnapSelection lasso;
    lasso.mode = 0;
    lasso.path = {{100, 100}, {200, 100}};
    presenter::SnapSelection rectangle;
    rectangle.mode = 1;
    rectangle.start = {100, 100};
    rectangle.current = {200, 160};
    rectangle.path = {{100, 100}, {150, 130}, {200, 160}};
    for (const presenter::SnapSelection& sel : {lasso, rectangle}) {
        SCOPED_TRACE(sel.mode);
        const plat::Pixels px = presenter::SnapFrame(300, 300, sel, true, {0, 0});
        EXPECT_EQ(RowOf(px, 100, 100, 116), "dddRdddRddd.dddR");
        EXPECT_EQ(RowOf(px, 101, 102, 116), "RRRRRRR...RRRR");  // below the dim pass: red dashes only
    }
}

TEST(SnapCut, LassoLeavesOnlyTheLoop) {
    plat::Pixels px(50, 50, 0xFF336699);
    presenter::CutToLasso(px, {{10, 10}, {40, 10}, {10, 40}});
    EXPECT_EQ(px.At(15, 15), 0xFF336699u);
    EXPECT_EQ(px.At(35, 35), 0u);
    EXPECT_EQ(px.At(5, 5), 0u);
}

}  // namespace
