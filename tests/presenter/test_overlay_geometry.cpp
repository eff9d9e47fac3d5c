/*
 * Checks the presenter's overlay geometry through functions that take plain rectangles, points,
 * widths and selections and return values, with no windows involved. The cases cover the
 * spotlight's radius limits, wheel steps and cut-out region, and the pen, laser and lens sizes and
 * placement. They also cover the highlighter colour ring and the two-entry monitor table. The snap
 * checks cover the capture area, its scaling, the file names, and the clipboard bitmap's byte
 * layout.
 */
#include <gtest/gtest.h>

#include "devicelib/presenter/geometry.h"

namespace {

using presenter::SnapSelection;

TEST(SpotlightGeometry, RadiusBoundsFirstRadiusAndWheelSteps) {
    // For a height of 1080 the radius runs from 108 to 432, and the first radius is 189.
    const presenter::SpotlightBounds b = presenter::SpotlightBoundsFor(1080);
    EXPECT_EQ(b.max, 432);
    EXPECT_EQ(b.min, 108);
    EXPECT_EQ(presenter::FirstSpotlightRadius(b), 189);
    struct Case {
        int radius;
        std::int16_t delta;
        int expected;
    };
    // Any positive delta adds 10 and any negative delta subtracts 10, whatever its size. The
    // result is clamped to the bounds, so 500 with a delta of 0 still comes back as 432.
    const Case cases[] = {
        {189, 120, 199}, {189, -120, 179}, {189, 1, 199}, {189, -1, 179}, {189, 0, 189},
        {428, 120, 432}, {432, 120, 432}, {112, -120, 108}, {108, -120, 108}, {500, 0, 432},
    };
    for (const Case& c : cases)
        EXPECT_EQ(presenter::StepRadius(c.radius, c.delta, b), c.expected) << c.radius << " " << c.delta;
}

TEST(SpotlightGeometry, RegionIsTheMonitorLessARoundedSquareAroundTheCursor) {
    const plat::Rect second{1920, 0, 3200, 1024};
    // The second monitor's own coordinates are used. The cursor at (2000, 500) becomes (80, 500),
    // and radius 100 gives a square hole from -20..180 by 400..600 that may reach past the outer
    // rectangle. The corners are 150, one and a half times the radius.
    const plat::OverlayRegion r = presenter::SpotlightRegion(second, {2000, 500}, 100);
    EXPECT_EQ(r.kind, plat::OverlayRegion::Kind::RectMinusRoundHole);
    EXPECT_EQ(r.outer, (plat::Rect{0, 0, 1280, 1024}));
    EXPECT_EQ(r.hole, (plat::Rect{-20, 400, 180, 600}));
    EXPECT_EQ(r.cornerWidth, 150);
    EXPECT_EQ(r.cornerHeight, 150);
}

TEST(OverlaySizes, PenLaserAndLensByMonitorWidth) {
    struct Case {
        int width, pen, laser, lens, border, control, sourceSide;
    };
    // The rows fit pen = width / 80 with a floor of 16, laser = width / 30 with a floor of 30, and
    // control = lens - 2 * border - 1. The source side is half the lens: 1920 gives 24, 64, 384,
    // 377 and 192.
    const Case cases[] = {
        {1920, 24, 64, 384, 3, 377, 192},
        {800, 16, 30, 160, 2, 155, 80},
        {3840, 48, 128, 768, 7, 753, 384},
        {400, 16, 30, 100, 2, 95, 50},  // the lens is at least 100
        {1366, 17, 45, 272, 2, 267, 136},  // width / 5 rounded down to even
    };
    for (const Case& c : cases) {
        EXPECT_EQ(presenter::HighlighterPenSize(c.width), c.pen) << c.width;
        EXPECT_EQ(presenter::LaserSize(c.width), c.laser) << c.width;
        const presenter::Lens l = presenter::LensFor(c.width);
        EXPECT_EQ(l.size, c.lens) << c.width;
        EXPECT_EQ(l.border, c.border) << c.width;
        EXPECT_EQ(l.control, c.control) << c.width;
        EXPECT_EQ(presenter::LensSource({1000, 500}, l).Width(), c.sourceSide) << c.width;
    }
}

TEST(OverlaySizes, LensAndLaserPlacementCentreOnTheCursor) {
    const presenter::Lens l = presenter::LensFor(1920);
    // The 192-pixel source is centred on the cursor. The 384 lens starts 195 left of and above it,
    // and the 64 laser starts 192 left of and above it.
    EXPECT_EQ(presenter::LensSource({500, 400}, l), (plat::Rect{404, 304, 596, 496}));
    EXPECT_EQ(presenter::LensTopLeft({500, 400}, l), (plat::Point{305, 205}));
    EXPECT_EQ(presenter::LaserTopLeft({500, 400}, 64), (plat::Point{308, 208}));
}

TEST(HighlighterColours, IndexWrapsBothWays) {
    struct Case {
        int index;
        std::int16_t delta;
        int expected;
    };
    // Six indices, 0 to 5. Any positive delta moves up one and any negative delta down one,
    // wrapping at both ends; a delta of 0 keeps the index.
    const Case cases[] = {{5, 120, 0}, {0, -120, 5}, {2, 120, 3}, {2, -120, 1}, {3, 0, 3}};
    for (const Case& c : cases) EXPECT_EQ(presenter::StepColourIndex(c.index, c.delta), c.expected);
    EXPECT_EQ(presenter::HighlighterColour(0), 0x40FF2020u);
    EXPECT_EQ(presenter::HighlighterColour(4), 0x4020FFFFu);
    EXPECT_EQ(presenter::HighlighterColour(5), 0x01000000u);
}

TEST(MonitorTable, KeepsTheFirstTwoInEnumerationOrder) {
    std::vector<plat::MonitorInfo> ms(3);
    ms[0].bounds = {0, 0, 1920, 1080};
    ms[1].bounds = {-1280, 0, 0, 1024};
    ms[2].bounds = {1920, 0, 3840, 1080};
    // The third monitor is dropped and the first two keep their given order, even when the second
    // lies left of the first. An empty list gives a count of 0.
    const presenter::MonitorTable t = presenter::BuildMonitorTable(ms);
    ASSERT_EQ(t.count, 2);
    EXPECT_EQ(t.rects[0], ms[0].bounds);
    EXPECT_EQ(t.rects[1], ms[1].bounds);
    EXPECT_EQ(presenter::BuildMonitorTable({}).count, 0);
}

// Builds a path of pathPoints points at (10 + 5i, 20 + i). Eight points span x 10..45 and y
// 20..27.
SnapSelection Selection(int mode, plat::Point start, plat::Point current, std::size_t pathPoints) {
    SnapSelection s;
    s.mode = mode;
    s.start = start;
    s.current = current;
    for (std::size_t i = 0; i < pathPoints; ++i) s.path.push_back({10 + static_cast<int>(i) * 5, 20 + static_cast<int>(i)});
    return s;
}

TEST(SnapGeometry, CaptureArea) {
    const plat::Rect window{1920, 0, 3200, 1024};
    struct Case {
        const char* what;
        SnapSelection sel;
        plat::Rect expected;
    };
    // A lasso of 7 points still takes the whole monitor, while 8 take the outline's bounds moved
    // by the window origin. A rectangle is normalised and moved by the origin: 100..300 becomes
    // 2020..2220. A start equal to the current point takes the whole monitor.
    const Case cases[] = {
        {"lasso, nothing selected: the whole monitor", Selection(0, {}, {}, 0), window},
        {"lasso with a few points: the whole monitor", Selection(0, {5, 5}, {50, 50}, 7), window},
        {"lasso: the outline's bounds", Selection(0, {}, {}, 8), {1930, 20, 1965, 27}},
        {"rectangle dragged up-left", Selection(1, {300, 200}, {100, 50}, 4), {2020, 50, 2220, 200}},
        {"rectangle with many points: still the rectangle", Selection(1, {100, 50}, {300, 200}, 10),
         {2020, 50, 2220, 200}},
        {"rectangle never dragged: the whole monitor", Selection(1, {40, 40}, {40, 40}, 0), window},
    };
    for (const Case& c : cases) EXPECT_EQ(presenter::SnapCaptureArea(window, c.sel), c.expected) << c.what;
}

TEST(SnapGeometry, ScalingAppliesOnlyRightOfTheFirstMonitor) {
    const plat::Rect first{0, 0, 1920, 1080}, second{2400, 0, 4800, 1350};
    // Given the first monitor itself, no scaling applies and the area is returned unchanged.
    const presenter::SnapScaling none = presenter::SnapScalingFor(first, first, 1920, 120, 120);
    EXPECT_FALSE(none.applies);
    EXPECT_EQ(presenter::ScaleCaptureArea({10, 20, 110, 220}, none), (plat::Rect{10, 20, 110, 220}));
    const presenter::SnapScaling s = presenter::SnapScalingFor(second, second, 1920, 120, 120);
    ASSERT_TRUE(s.applies);
    // x: (2650 - 2400) / 1.25 + 1920 = 2120; y: 100 / 1.25 = 80; 250 x 125 -> 200 x 100.
    EXPECT_EQ(presenter::ScaleCaptureArea({2650, 100, 2900, 225}, s), (plat::Rect{2120, 80, 2320, 180}));
    EXPECT_EQ(presenter::ScalePoint({2650, 100}, s), (plat::Point{2120, 80}));
}

TEST(SnapGeometry, FileNamesAndNumbering) {
    // Number 1 adds no suffix, and any higher number appends " (n)" before the extension.
    EXPECT_EQ(presenter::SnapFileName(u"C:\\D", u"2026-12-12", u"10h11m12s PM", 1),
              u"C:\\D\\Screen Snap\\screen_2026-12-12_10h11m12s PM.png");
    EXPECT_EQ(presenter::SnapFileName(u"C:\\D", u"d", u"t", 2), u"C:\\D\\Screen Snap\\screen_d_t (2).png");
    EXPECT_EQ(presenter::SnapFileName(u"C:\\D", u"d", u"t", 13), u"C:\\D\\Screen Snap\\screen_d_t (13).png");
}

TEST(SnapGeometry, ClipboardDibIsBottomUpWithItsHeader) {
    plat::Pixels px(2, 3);
    // Each pixel's low byte is y * 16 + x, so the stored rows can be told apart.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 2; ++x) px.At(x, y) = 0xFF000000u | static_cast<std::uint32_t>(y * 16 + x);
    const std::vector<std::uint8_t> dib = presenter::BuildClipboardDib(px);
    // 24 pixel bytes plus 52: a 40-byte header, then the pixels, then 12 trailing bytes.
    ASSERT_EQ(dib.size(), 2u * 3u * 4u + 52u);
    auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(dib[at] | dib[at + 1] << 8 | dib[at + 2] << 16 | dib[at + 3] << 24);
    };
    EXPECT_EQ(u32(0), 40u);
    EXPECT_EQ(u32(4), 2u);
    EXPECT_EQ(u32(8), 3u);  // positive height: the last row comes first
    EXPECT_EQ(dib[12], 1);
    EXPECT_EQ(dib[14], 32);
    EXPECT_EQ(u32(16), 0u);  // BI_RGB
    EXPECT_EQ(u32(40), 0xFF000020u);   // first stored row: picture row 2
    EXPECT_EQ(u32(44), 0xFF000021u);
    EXPECT_EQ(u32(40 + 16), 0xFF000000u);  // last stored row: picture row 0
    // The 12 bytes after the pixel data are all zero.
    for (std::size_t i = 40 + 24; i < dib.size(); ++i) EXPECT_EQ(dib[i], 0) << i;
}

}  // namespace
