// Monitors of the simulated desktop and the lookups that choose one.
#include <gtest/gtest.h>

#include "platform/monitors.h"
#include "platform/sim/sim_model.h"

namespace {

// The simulated desktop starts with one 1920 by 1080 primary monitor. Its work area stops 40
// pixels short of the bottom (1080 - 1040), which leaves room for the task bar.
TEST(Monitors, DefaultDesktopHasOnePrimaryMonitorWithATaskBar) {
    const auto monitors = plat::Monitors();
    ASSERT_EQ(monitors.size(), 1u);
    EXPECT_TRUE(monitors[0].primary);
    EXPECT_EQ(monitors[0].bounds, (plat::Rect{0, 0, 1920, 1080}));
    EXPECT_EQ(monitors[0].workArea, (plat::Rect{0, 0, 1920, 1040}));
    EXPECT_EQ(monitors[0].deviceName, u"\\\\.\\DISPLAY1");
    plat::MonitorInfo info;
    // The point (5, 5) lies inside that monitor, so even with no fallback the lookup returns a
    // handle that ReadMonitor accepts.
    ASSERT_TRUE(plat::ReadMonitor(plat::MonitorFromPoint({5, 5}, plat::MonitorFallback::None), info));
    EXPECT_EQ(info.bounds, monitors[0].bounds);
}

// A primary monitor, and a shorter one to its right set 200 pixels higher.
struct TwoMonitors {
    // Rects read {left, top, right, bottom}: first the bounds, then the work area. The trailing
    // true makes this monitor primary.
    plat::MonitorHandle left = sim::AddMonitor({0, 0, 1920, 1080}, {0, 0, 1920, 1040}, true);
    // Spans x 1920 to 3200 and y -200 to 824, so it starts exactly at the left monitor's exclusive
    // right edge. Its work area equals its bounds.
    plat::MonitorHandle right = sim::AddMonitor({1920, -200, 3200, 824}, {1920, -200, 3200, 824});
};

struct PointCase {
    const char* name;
    friend void PrintTo(const PointCase& c, std::ostream* os) { *os << c.name; }
    plat::Point point;
    plat::MonitorFallback fallback;
    // A pointer to member lets the static case table name a monitor before any TwoMonitors exists.
    // Each test resolves it against its own instance.
    plat::MonitorHandle TwoMonitors::*expected;  // null: none
};

class MonitorFromPoint : public ::testing::TestWithParam<PointCase> {};

TEST_P(MonitorFromPoint, ChoosesByContainmentThenFallback) {
    TwoMonitors m;
    const PointCase& c = GetParam();
    // A null expected member stands for handle 0, the result when no monitor contains the point
    // and the fallback gives none.
    EXPECT_EQ(plat::MonitorFromPoint(c.point, c.fallback), c.expected ? m.*c.expected : 0u);
}

using F = plat::MonitorFallback;
// Gap distances: (2500, 900) is 76 pixels below the right monitor but 580 right of the left one,
// so Nearest picks right. (1000, -150) is 150 above the left and 920 short of the right. (1900,
// -150) is still 150 above the left but only 20 short of the right.
INSTANTIATE_TEST_SUITE_P(
    Cases, MonitorFromPoint,
    ::testing::Values(PointCase{"InsideLeft", {100, 100}, F::None, &TwoMonitors::left},
                      PointCase{"InsideRightAboveTheLeft", {2000, -100}, F::None, &TwoMonitors::right},
                      PointCase{"RightEdgeIsExclusive", {1920, 500}, F::None, &TwoMonitors::right},
                      PointCase{"GapBelowRightNone", {2500, 900}, F::None, nullptr},
                      PointCase{"GapBelowRightNearest", {2500, 900}, F::Nearest, &TwoMonitors::right},
                      PointCase{"GapAboveLeftNearest", {1000, -150}, F::Nearest, &TwoMonitors::left},
                      PointCase{"GapAboveLeftNearerTheRight", {1900, -150}, F::Nearest, &TwoMonitors::right},
                      PointCase{"GapBelowRightPrimary", {2500, 900}, F::Primary, &TwoMonitors::left},
                      PointCase{"FarLeftNearest", {-5000, 300}, F::Nearest, &TwoMonitors::left}),
    [](const auto& info) { return std::string(info.param.name); });

// The window's rect is split at x 1920. 1700 to 2200 gives 220 and 280, and 1500 to 2000 gives 420
// and 80. The larger share wins.
TEST(MonitorFromWindow, TheMonitorWithTheLargerShareOrTheNearest) {
    TwoMonitors m;
    sim::WindowSpec spec;
    spec.className = u"Frame";
    spec.rect = {1700, 100, 2200, 300};  // 220 pixels wide on the left, 280 on the right
    const plat::WindowHandle w = sim::CreateWindow(spec);
    EXPECT_EQ(plat::MonitorFromWindow(w, F::None), m.right);
    sim::SetWindowRect(w, {1500, 100, 2000, 300});
    EXPECT_EQ(plat::MonitorFromWindow(w, F::None), m.left);
    sim::SetWindowRect(w, {2400, 1000, 2600, 1100});  // below the right monitor only
    // The rect overlaps neither monitor, so None gives 0. Nearest gives the right monitor, whose
    // bottom edge is closest.
    EXPECT_EQ(plat::MonitorFromWindow(w, F::None), 0u);
    EXPECT_EQ(plat::MonitorFromWindow(w, F::Nearest), m.right);
    // Even Nearest needs a real window: a handle that names none yields 0.
    EXPECT_EQ(plat::MonitorFromWindow(w + 1000, F::Nearest), 0u);
}

TEST(Monitors, EnumerationOrderNamesAndRemoval) {
    TwoMonitors m;
    auto monitors = plat::Monitors();
    // Monitors lists them in the order they were added, and each added monitor takes the next
    // display name.
    ASSERT_EQ(monitors.size(), 2u);
    EXPECT_EQ(monitors[0].handle, m.left);
    EXPECT_EQ(monitors[1].handle, m.right);
    EXPECT_EQ(monitors[1].deviceName, u"\\\\.\\DISPLAY2");
    EXPECT_FALSE(monitors[1].primary);

    ASSERT_TRUE(plat::SetCursorPosition({3000, 0}));
    // Removing the monitor under the cursor at (3000, 0) moves the cursor onto the remaining one.
    // It lands in column 1919, the last column, because right edges are exclusive.
    sim::RemoveMonitor(m.right);
    plat::Point p;
    plat::CursorPosition(p);
    EXPECT_EQ(p, (plat::Point{1919, 0})) << "the cursor moves onto a monitor that remains";
    plat::MonitorInfo info;
    EXPECT_FALSE(plat::ReadMonitor(m.right, info));
    // With the right monitor gone, its old point resolves to the left monitor as the nearest.
    EXPECT_EQ(plat::MonitorFromPoint({3000, 0}, F::Nearest), m.left);
}

}  // namespace
