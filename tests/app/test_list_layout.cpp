// The popup list's sizes, placement, rows, fade-in and scroll steps.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "app/layout.h"

namespace tray {
namespace {

// The tray menu at 1920 pixels: factor 1.5 x 0.290909, width 600 x 0.290909.
ListMetrics TrayMenuMetrics() {
    // Both the factor and the width come from one scale, so the metrics and the 174-pixel width
    // that the placement tests use agree with the tray menu at 1920.
    const float s = UiScale(1920);
    return ComputeListMetrics(TrayMenuFactor(s), TrayMenuWidth(s));
}

// A width of 0 makes the width follow the factor (600 at 1.0, 480 at 0.8); every size is
// truncated, so 24 × 0.8 = 19.2 gives a separator and padding of 19.
TEST(ListLayout, MetricsFollowTheFactor) {
    struct Case {
        float factor;
        int width;
        ListMetrics expected;
    };
    // At the tray menu's factor of about 0.436, the row is 43 (from 43.6), the font 17 and the
    // separator and padding 10, while the width 174 is kept as passed; at 0.001 every size
    // truncates to zero, which the division test below relies on.
    const std::vector<Case> cases = {
        {1.0f, 0, {40, 100, 600, 24, 24}},
        {0.8f, 0, {32, 80, 480, 19, 19}},
        {1.5f * UiScale(1920), 174, {17, 43, 174, 10, 10}},
        {0.001f, 0, {0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const ListMetrics m = ComputeListMetrics(c.factor, c.width);
        EXPECT_EQ(m.fontSize, c.expected.fontSize) << c.factor;
        EXPECT_EQ(m.rowHeight, c.expected.rowHeight) << c.factor;
        EXPECT_EQ(m.width, c.expected.width) << c.factor;
        EXPECT_EQ(m.separatorHeight, c.expected.separatorHeight) << c.factor;
        EXPECT_EQ(m.padding, c.expected.padding) << c.factor;
    }
}

// The tray menu's width and its painted columns by work-area width. Single
// precision, truncated: at these widths a product lies within a float's
// rounding of a whole number (at 1870, 600 x the scale is 170 in single
// precision and 169.99999 in the x87 unit's extended precision), so they
// show a build whose arithmetic differs from the others.
TEST(ListLayout, TrayMenuWidthAndColumnsByWorkAreaWidth) {
    struct Case {
        int workArea;
        int menuWidth;
        ListColumns columns;  // F, G, X, P
    };
    // Each expected menu width is 600 × workArea / 6600, truncated, so 6600 reaches the full 600
    // and 1540 gives 140.
    const std::vector<Case> cases = {
        {1920, 174, {5, 39, 52, 27}},
        {1870, 170, {5, 38, 51, 26}},
        {1540, 140, {4, 31, 42, 21}},
        {1980, 180, {5, 40, 54, 28}},
        {3080, 280, {8, 63, 85, 44}},
        {6600, 600, {18, 135, 183, 94}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.workArea);
        // The width and the columns are both checked against one scale for each work area.
        const float s = UiScale(c.workArea);
        EXPECT_EQ(TrayMenuWidth(s), c.menuWidth);
        const ListColumns got = ComputeListColumns(TrayMenuFactor(s));
        EXPECT_EQ(got.margin, c.columns.margin);
        EXPECT_EQ(got.imageColumn, c.columns.imageColumn);
        EXPECT_EQ(got.textLeft, c.columns.textLeft);
        EXPECT_EQ(got.imageSide, c.columns.imageSide);
    }
}

TEST(ListLayout, PlacementStaysInsideTheWorkArea) {
    const ListMetrics m = TrayMenuMetrics();
    // Rects are {left, top, right, bottom}, so {100, 100, 274, 206} is 174 wide and 106 high.
    const IntRect wa{0, 0, 1920, 1040};
    const IntRect second{1920, 100, 3200, 1124};  // a monitor to the right, lower down
    struct Case {
        const char* what;
        int x, y, height;
        IntRect area;
        IntRect expected;
    };
    // A list that would run past the bottom is moved up to end there: 1000 + 106 passes 1040, so
    // the top becomes 1040 − 106 = 934.
    const std::vector<Case> cases = {
        {"fits", 100, 100, 106, wa, {100, 100, 274, 206}},
        {"ends at the bottom", 100, 1000, 106, wa, {100, 934, 274, 1040}},
        {"exactly at the bottom", 100, 934, 106, wa, {100, 934, 274, 1040}},
        // 30 rows of 43 + 10: cut to 23 whole rows plus the padding.
        {"taller than the work area", 100, 500, 1300, wa, {100, 41, 274, 1040}},
        {"one more than the work area is not cut", 100, 10, 1041, wa, {100, -1, 274, 1040}},
        {"right edge", 1850, 100, 106, wa, {1747, 100, 1921, 206}},
        {"corner", 1900, 1030, 106, wa, {1747, 934, 1921, 1040}},
        {"second monitor", 3150, 1100, 106, second, {3027, 1018, 3201, 1124}},
    };
    // Past the right edge, the list moves left until its right side is one past the work area's
    // right (1921 − 174 = 1747); on the second monitor both moves use that monitor's edges (3201 −
    // 174 = 3027, 1124 − 106 = 1018).
    for (const Case& c : cases) {
        EXPECT_EQ(PlaceList(c.x, c.y, m.width, c.height, c.area, m), c.expected) << c.what;
    }
    // (1040 − 10) / 43 leaves room for 23 whole rows, and 23 × 43 + 10 = 999, so the top lands at
    // 1040 − 999 = 41.
    const IntRect cut = PlaceList(100, 500, m.width, 1300, wa, m);
    EXPECT_EQ((cut.Height() - m.padding) % m.rowHeight, 0);
}

// With a row height of 0, the list is not cut: the 5000-high list ends at the bottom, 1040, and
// starts at 1040 − 5000 = −3960.
TEST(ListLayout, VanishingFactorDoesNotDivideByZero) {
    const ListMetrics m = ComputeListMetrics(0.001f, 0);
    EXPECT_EQ(PlaceList(0, 900, 10, 5000, IntRect{0, 0, 1920, 1040}, m), (IntRect{0, -3960, 10, 1040}));
}

// The limit counts UTF-16 units: 15 keep the normal font and 16 switch to the small one, while
// four CJK characters stay normal.
TEST(ListLayout, SixteenCharactersTakeTheSmallFont) {
    EXPECT_FALSE(UsesSmallRowFont(u"Show"));
    EXPECT_FALSE(UsesSmallRowFont(u"123456789012345"));
    EXPECT_TRUE(UsesSmallRowFont(u"1234567890123456"));
    EXPECT_FALSE(UsesSmallRowFont(u"開啟程式"));
}

// Rows start 4 pixels down: row 0 covers y 4 to 46, the separator 47 to 56 and the last row 57 to
// 99, so y 3 and y 101 hit nothing; x must lie from 4 to 165 of the width of 174.
TEST(ListLayout, RowHitTest) {
    const std::vector<int> rows = {43, 10, 43};  // Show, separator, Quit
    struct Case {
        int first, x, y, row;
    };
    const std::vector<Case> cases = {
        {0, 10, 4, 0},  {0, 10, 46, 0},  {0, 10, 47, 1},   {0, 10, 57, 2},  {0, 10, 99, 2},
        {0, 10, 101, -1}, {0, 3, 10, -1}, {0, 166, 10, -1}, {0, 165, 10, 0}, {1, 10, 4, 1},
        {0, 10, 3, -1},
    };
    // first is the first shown row, so with first 1, y 4 already falls in the separator.
    for (const Case& c : cases) {
        EXPECT_EQ(HitTestRow(rows, c.first, 174, 106, c.x, c.y), c.row) << c.first << ":" << c.x << "," << c.y;
    }
    // Rows below the client area end the walk.
    EXPECT_EQ(HitTestRow(rows, 0, 174, 50, 10, 48), -1);
    // The shown rows sum to 43 + 10 + 43 = 96, and the cases put the threshold at 100: they fit
    // 100 but not 99, and from row 1 on, 53 fits 60.
    EXPECT_TRUE(RowsFit(rows, 0, 100));
    EXPECT_FALSE(RowsFit(rows, 0, 99));
    EXPECT_TRUE(RowsFit(rows, 1, 60));
}

// The loop follows the again flag from alpha 0 in steps of 90; the third step would reach 270 and
// is held at 255.
TEST(ListLayout, FadeInRunsThroughThreeSteps) {
    std::vector<int> alphas = {0};
    for (FadeStep f{0, true}; f.again;) {
        f = NextFade(f.alpha, true);
        alphas.push_back(f.alpha);
    }
    EXPECT_EQ(alphas, (std::vector<int>{0, 90, 180, 255}));
    EXPECT_EQ(NextFade(0, false).alpha, 255);  // not layered: opaque at once
    EXPECT_FALSE(NextFade(0, false).again);
    EXPECT_EQ(NextFade(255, true).alpha, 255);
    EXPECT_FALSE(NextFade(255, true).again);
    // 166 + 90 would be 256, so this too is held at 255.
    EXPECT_EQ(NextFade(166, true).alpha, 255);
}

// The child overlaps its parent by 11 (274 − 11 = 263); if 1963 + 174 would pass 1920 it opens
// left with the same overlap (1800 − 174 + 11 = 1637), and a left one that would start at 100 −
// 163 = −63 goes right again.
TEST(ListLayout, ChildListOpensWhereThereIsRoom) {
    const IntRect wa{0, 0, 1920, 1040};
    struct Case {
        const char* what;
        IntRect parent;
        int group, side;
        ChildPlacement expected;
    };
    const std::vector<Case> cases = {
        {"right of the parent", {100, 100, 274, 206}, 0, 0, {263, 0}},
        {"switches left at the right edge", {1800, 100, 1974, 206}, 0, 0, {1637, 1}},
        {"a left-opening sub-list goes on left", {500, 100, 674, 206}, 3, 1, {337, 1}},
        {"switches back right at the left edge", {100, 100, 274, 206}, 3, 1, {263, 0}},
        {"top-level list ignores its side", {500, 100, 674, 206}, 0, 1, {663, 1}},
    };
    // For group 0, the list opens right (674 − 11 = 663) although side 1 is passed, and side 1
    // comes back unchanged.
    for (const Case& c : cases) {
        const ChildPlacement p = PlaceChild(c.parent, 174, c.group, c.side, wa);
        EXPECT_EQ(p.x, c.expected.x) << c.what;
        EXPECT_EQ(p.side, c.expected.side) << c.what;
    }
}

// ScrollState is {firstShown, target, offset}; in these cases a step that leaves firstShown short
// of target keeps the offset, and the step that reaches it sets the offset to the new first row's
// height if it was zero (10 for row 2, −43 for row 0 going up) or to its negation otherwise (4
// becomes −4, −6 becomes 6).
TEST(ScrollSteps, GlideToTheTargetAndSettle) {
    const std::vector<int> rows = {43, 43, 10, 43, 43};
    struct Case {
        const char* what;
        ScrollState start;
        std::vector<ScrollState> steps;  // state after each step, until nothing changes
    };
    // After that, the offset shrinks by 4 while it is 6 or more and by 2 from 5 down to 2, and 1
    // goes to 0: 10, 6, 2, 0 or 7, 3, 1, 0.
    const std::vector<Case> cases = {
        {"two rows down", {0, 2, 0}, {{1, 2, 0}, {2, 2, 10}, {2, 2, 6}, {2, 2, 2}, {2, 2, 0}}},
        {"one row down onto a tall row", {2, 3, 0}, {{3, 3, 43}, {3, 3, 39}, {3, 3, 35}, {3, 3, 31}, {3, 3, 27},
                                                     {3, 3, 23}, {3, 3, 19}, {3, 3, 15}, {3, 3, 11}, {3, 3, 7},
                                                     {3, 3, 3}, {3, 3, 1}, {3, 3, 0}}},
        {"back up while still gliding", {3, 1, 4}, {{2, 1, 4}, {1, 1, -4}, {1, 1, -2}, {1, 1, 0}}},
        {"up from rest", {1, 0, 0}, {{0, 0, -43}, {0, 0, -39}, {0, 0, -35}, {0, 0, -31}, {0, 0, -27},
                                      {0, 0, -23}, {0, 0, -19}, {0, 0, -15}, {0, 0, -11}, {0, 0, -7},
                                      {0, 0, -3}, {0, 0, -1}, {0, 0, 0}}},
        {"down reverses a negative offset", {0, 1, -6}, {{1, 1, 6}, {1, 1, 2}, {1, 1, 0}}},
        {"odd offset settles", {0, 0, 5}, {{0, 0, 3}, {0, 0, 1}, {0, 0, 0}}},
        {"at rest", {2, 2, 0}, {}},
    };
    for (const Case& c : cases) {
        ScrollState s = c.start;
        std::vector<ScrollState> seen;
        // StepScroll returns false once nothing changed, and the cap of 100 steps turns a walk
        // that never settles into a failed comparison instead of a hang.
        for (int guard = 0; guard < 100 && StepScroll(s, rows); ++guard) seen.push_back(s);
        EXPECT_EQ(seen, c.steps) << c.what;
    }
}

// With one row of 43, every offset from −200 to 200 must move toward zero without changing sign
// (offset × start stays at least 0) and settle within |start| steps, so a start of 0 takes no step
// at all.
TEST(ScrollSteps, EveryOffsetReachesZeroWithoutCrossingIt) {
    const std::vector<int> rows = {43};
    for (int start = -200; start <= 200; ++start) {
        ScrollState s{0, 0, start};
        int steps = 0;
        while (StepScroll(s, rows)) {
            ASSERT_GE(s.offset * start, 0) << "crossed zero from " << start;
            ASSERT_LE(++steps, std::abs(start)) << "does not settle from " << start;
        }
        EXPECT_EQ(s.offset, 0);
    }
}

}  // namespace
}  // namespace tray
