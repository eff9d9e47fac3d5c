/*
 * Exercises the overlay windows through their AM_ toggle entry points, running against a simulated
 * window system. Each test turns an overlay on and finds its windows by title. It then checks
 * their styles, placement, regions, stacking order, raw-input registration and presented pixels
 * through the sim queries. Pointer moves, button presses and wheel steps come from the fixture's
 * MoveTo, Press and Step. The overlays redraw on their own threads, so anything that follows input
 * is polled with WaitFor rather than read at once. The last test shows and hides every overlay,
 * then expects all of their threads to stay asleep.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "devicelib/core/input_state.h"
#include "overlay_fixture.h"
#include "platform/monitors.h"
#include "platform/window_system.h"
#include "thread_switches.h"

namespace {

using namespace overlay_test;
// Short names for the extended styles, so that each expected style set reads as one OR expression.
constexpr std::uint32_t kLayered = plat::kExStyleLayered, kTop = plat::kExStyleTopmost,
                        kThrough = plat::kExStyleTransparent, kTool = plat::kExStyleToolWindow;

// Reads a window's screen rectangle into a fresh Rect, so that a comparison fits into one
// expression.
plat::Rect Rect(plat::WindowHandle w) {
    plat::Rect r;
    plat::WindowRect(w, r);
    return r;
}

TEST(Spotlight, FirstToggleShowsDimmedWindowsWithAHoleAndShieldsSecondHides) {
    plat::SetCursorPosition({960, 540});
    AM_ToggleSpotLight(0, 0);
    EXPECT_EQ(AM_IsSpotLightOn(), 1);
    const auto spots = WindowsTitled(u"WLPWIN");
    const auto shields = WindowsTitled(u"ALPWIN");
    // Two windows of each kind exist even though only one monitor is attached.
    ASSERT_EQ(spots.size(), 2u);
    ASSERT_EQ(shields.size(), 2u);
    EXPECT_EQ(sim::WindowTitle(spots[0]), sim::WindowTitle(spots[1]));  // one number per thread
    // The spotlight has the click-through style and the shield does not, so of the two only the
    // shield can take the pointer.
    EXPECT_EQ(plat::WindowExStyle(spots[0]), kLayered | kTop | kThrough | kTool);
    EXPECT_EQ(plat::WindowExStyle(shields[0]), kLayered | kTop | kTool);
    EXPECT_EQ(plat::WindowStyle(spots[0]) & plat::kStylePopup, plat::kStylePopup);
    // One monitor: window 0 covers it, window 1 stays hidden.
    EXPECT_TRUE(plat::WindowIsVisible(spots[0]));
    EXPECT_FALSE(plat::WindowIsVisible(spots[1]));
    EXPECT_TRUE(plat::WindowIsVisible(shields[0]));
    EXPECT_EQ(Rect(spots[0]), (plat::Rect{0, 0, 1920, 1080}));
    const auto region = sim::RegionOf(spots[0]);
    ASSERT_TRUE(region);
    // On this 1080-high monitor the hole's half-width is 189, so the square spans 960±189 by
    // 540±189 around the cursor.
    EXPECT_EQ(region->hole, (plat::Rect{960 - 189, 540 - 189, 960 + 189, 540 + 189}));
    // Black at alpha 0xB4 dims the screen. The shield presents alpha 1, which is nearly invisible
    // but not zero.
    EXPECT_EQ(PresentedPixel(spots[0], 5, 5), 0xB4000000u);
    EXPECT_EQ(PresentedPixel(shields[0], 5, 5), 0x01000000u);
    // The shield sits right behind the spotlight, both above everything else.
    const auto order = sim::StackingOrder();
    const auto at = [&](plat::WindowHandle w) { return std::find(order.begin(), order.end(), w) - order.begin(); };
    // Sitting one index past the spotlight puts the shield directly beneath it in the stacking
    // order.
    EXPECT_EQ(at(shields[0]), at(spots[0]) + 1);
    // Raw mouse input now reaches the shield window.
    const auto regs = sim::RawInputRegistrations();
    ASSERT_FALSE(regs.empty());
    // Usage page 1, usage 2 is the HID generic-desktop mouse. The latest registration decides
    // which window receives it.
    EXPECT_EQ(regs.back().target, shields[0]);
    EXPECT_EQ(regs.back().entries[0].usagePage, 1);
    EXPECT_EQ(regs.back().entries[0].usage, 2);
    // While the shield is up, the spotlight claims the wheel, which resizes the hole. Hiding the
    // spotlight drops that claim again.
    EXPECT_EQ(amlib::Input().spotlightHoldsWheel.load(), 1);

    AM_ToggleSpotLight(0, 0);
    EXPECT_EQ(AM_IsSpotLightOn(), 0);
    EXPECT_FALSE(plat::WindowIsVisible(shields[0]));
    EXPECT_EQ(amlib::Input().spotlightHoldsWheel.load(), 0);
    AM_ToggleSpotLight(0, 1);  // force off keeps it hidden
    EXPECT_EQ(AM_IsSpotLightOn(), 0);
    AM_ToggleSpotLight(1, 0);  // passing clicks: no shield
    EXPECT_EQ(AM_IsSpotLightOn(), 1);
    EXPECT_FALSE(plat::WindowIsVisible(shields[0]));
    AM_ToggleSpotLight(0, 1);
    EXPECT_EQ(AM_IsSpotLightOn(), 0);
}

TEST(Spotlight, HoleFollowsThePointerAndTheWheelResizesIt) {
    plat::SetCursorPosition({960, 540});
    AM_ToggleSpotLight(0, 0);
    const plat::WindowHandle spot = WindowsTitled(u"WLPWIN")[0];
    MoveTo({400, 300});
    // The hole is recentred on 400,300 at the same radius: 400-189 = 211 and 400+189 = 589.
    EXPECT_TRUE(WaitFor([&] { return sim::RegionOf(spot)->hole == plat::Rect{211, 111, 589, 489}; }));
    // One wheel notch up (120) widens the radius by 10, from 189 to 199.
    Step(plat::kRawWheel, 120);
    EXPECT_TRUE(WaitFor([&] { return sim::RegionOf(spot)->hole == plat::Rect{201, 101, 599, 499}; }));
    // Forty notches down would take the radius far below zero. It stops at its floor of 108 on
    // this monitor.
    for (int i = 0; i < 40; ++i) Step(plat::kRawWheel, -120);
    EXPECT_TRUE(WaitFor([&] { return sim::RegionOf(spot)->hole.Width() == 2 * 108; }));
    // Hidden, the spotlight ignores the pointer.
    AM_ToggleSpotLight(0, 1);
    // Counts the region changes so far. Any move handled while hidden would raise this count.
    const int changes = sim::RegionChanges(spot);
    MoveTo({800, 800});
    // Gives the overlay thread time to react, in case it were still following the pointer.
    plat::SleepMs(30);
    EXPECT_EQ(sim::RegionChanges(spot), changes);
}

TEST(Spotlight, CoversTwoMonitorsAndNoMore) {
    // Three monitors are attached, the primary first. Only two spotlight windows exist, so the
    // third monitor stays uncovered.
    sim::AddMonitor({0, 0, 1920, 1080}, {0, 0, 1920, 1040}, true);
    sim::AddMonitor({1920, 0, 3200, 1024}, {1920, 0, 3200, 1024});
    sim::AddMonitor({3200, 0, 4000, 600}, {3200, 0, 4000, 600});
    plat::SetCursorPosition({2000, 500});
    AM_ToggleSpotLight(0, 0);
    const auto spots = WindowsTitled(u"WLPWIN");
    ASSERT_EQ(spots.size(), 2u);
    EXPECT_EQ(Rect(spots[1]), (plat::Rect{1920, 0, 3200, 1024}));
    EXPECT_TRUE(plat::WindowIsVisible(spots[1]));
    // Radius from the cursor's monitor: 1024 / 2.5 = 409, min 102, first 178.
    EXPECT_EQ(sim::RegionOf(spots[1])->hole, (plat::Rect{80 - 178, 500 - 178, 80 + 178, 500 + 178}));
    // Window 1's hole is in its own coordinates (2000 - 1920 = 80). Window 0's hole is at
    // 2000±178, of which only 1822 to 1920 falls on the primary monitor.
    EXPECT_EQ(sim::RegionOf(spots[0])->hole, (plat::Rect{2000 - 178, 500 - 178, 2000 + 178, 500 + 178}));
}

TEST(Highlighter, LeftDragDrawsAStrokeAndARightClickWipesIt) {
    plat::SetCursorPosition({100, 100});
    AM_ToggleHighlight(0, 0);
    const auto ws = WindowsTitled(u"HLPWIN");
    ASSERT_EQ(ws.size(), 1u);
    const plat::WindowHandle w = ws[0];
    EXPECT_TRUE(plat::WindowIsVisible(w));
    // Without click-through, the highlighter takes the pointer itself. The cursor is confined to
    // the monitor while the highlighter is shown.
    EXPECT_EQ(plat::WindowExStyle(w), kLayered | kTop | kTool);
    EXPECT_EQ(sim::CursorConfinement(), (plat::Rect{0, 0, 1920, 1080}));
    EXPECT_EQ(PresentedPixel(w, 600, 600), 0x01000000u);
    Press({100, 100}, plat::kRawLeftDown);
    for (int x = 110; x <= 300; x += 10) MoveTo({x, 100});
    Press({300, 100}, plat::kRawLeftUp);
    MoveTo({600, 600});
    // The pen is red at alpha 0x40. Both the middle and the far end of the drag, from x 100 to
    // 300, must be painted.
    EXPECT_TRUE(WaitFor([&] { return PresentedPixel(w, 200, 100) == 0x40FF2020u && PresentedPixel(w, 300, 100) == 0x40FF2020u; }));
    // 40 pixels below the line lies outside the pen, so it is still the near-transparent
    // background.
    EXPECT_EQ(PresentedPixel(w, 200, 140), 0x01000000u);
    // Wheel down wraps the colour to the eraser, up again to red.
    Step(plat::kRawWheel, -120);
    // With the eraser selected, a right-button release wipes the whole stroke.
    Press({600, 600}, plat::kRawRightUp);
    EXPECT_TRUE(WaitFor([&] { return PresentedPixel(w, 200, 100) == 0x01000000u; }));
    // A second plain toggle hides the window and releases the cursor confinement.
    AM_ToggleHighlight(0, 0);
    EXPECT_FALSE(plat::WindowIsVisible(w));
    EXPECT_FALSE(sim::CursorConfinement());
}

TEST(Highlighter, OnASecondMonitorItsPictureGoesToThatMonitor) {
    sim::AddMonitor({0, 0, 1920, 1080}, {0, 0, 1920, 1040}, true);
    sim::AddMonitor({1920, 0, 2720, 600}, {1920, 0, 2720, 600});
    plat::SetCursorPosition({2000, 300});
    AM_ToggleHighlight(0, 0);
    const plat::WindowHandle w = WindowsTitled(u"HLPWIN")[0];
    EXPECT_EQ(Rect(w), (plat::Rect{1920, 0, 2720, 600}));
    const auto p = sim::LastPresented(w);
    ASSERT_TRUE(p);
    // The picture is presented at the monitor's top-left in screen coordinates and is as wide as
    // the monitor.
    EXPECT_EQ(p->topLeft, (plat::Point{1920, 0}));
    EXPECT_EQ(p->pixels.width, 800);
    Press({2000, 300}, plat::kRawLeftDown);
    MoveTo({2100, 300});
    // Client coordinates of that monitor: (80..180, 300); pen 16 on 800 wide.
    EXPECT_TRUE(WaitFor([&] { return PresentedPixel(w, 130, 300) == 0x40FF2020u; }));
    // Nine pixels off the line is past half of the 16-pixel pen.
    EXPECT_EQ(PresentedPixel(w, 130, 309), 0x01000000u);
}

TEST(Laser, FollowsThePointerAndStaysAsItIsWhenShownAgain) {
    EXPECT_EQ(AM_IsLaserPenOn(), 0);
    plat::SetCursorPosition({500, 400});
    AM_ToggleLaserPen(1, 0, 1);
    EXPECT_EQ(AM_IsLaserPenOn(), 1);
    const plat::WindowHandle w = WindowsTitled(u"GLPWIN")[0];
    // A 384-pixel square centred on the cursor, 192 on each side.
    EXPECT_EQ(Rect(w), (plat::Rect{500 - 192, 400 - 192, 500 + 192, 400 + 192}));
    EXPECT_TRUE(plat::WindowIsVisible(WindowsTitled(u"ALPWIN")[0]));
    // Records the present count before the repeat show, to prove that nothing was redrawn.
    const int presents = sim::LastPresented(w)->count;
    AM_ToggleLaserPen(0, 1, 1);  // already shown: unchanged, still green
    EXPECT_EQ(sim::LastPresented(w)->count, presents);
    MoveTo({900, 700});
    EXPECT_EQ(Rect(w), (plat::Rect{900 - 192, 700 - 192, 900 + 192, 700 + 192}));
    const std::uint32_t centre = PresentedPixel(w, 192, 192);
    // The green channel is full: the colour chosen when the laser was first shown survived the
    // repeat show.
    EXPECT_EQ((centre >> 8) & 0xFF, 0xFFu);
    AM_ToggleLaserPen(0, 0, 0);
    EXPECT_EQ(AM_IsLaserPenOn(), 0);
    EXPECT_FALSE(plat::WindowIsVisible(WindowsTitled(u"ALPWIN")[0]));
    EXPECT_GE(sim::CursorHidingThreads(), 2);  // laser and shield threads
}

TEST(Magnifier, ShowsAroundTheCursorFollowsAndHides) {
    plat::SetCursorPosition({960, 540});
    AM_ToggleMag(0);
    const auto hosts = WindowsTitled(u"LPWIN");
    ASSERT_EQ(hosts.size(), 1u);
    EXPECT_TRUE(plat::WindowIsVisible(hosts[0]));
    // The lens host is click-through, like the spotlight.
    EXPECT_EQ(plat::WindowExStyle(hosts[0]), kLayered | kTop | kThrough | kTool);
    EXPECT_EQ(sim::RegionOf(hosts[0])->cornerWidth, 192);
    const auto children = plat::ChildWindows(hosts[0]);
    ASSERT_EQ(children.size(), 1u);
    plat::Rect control;
    plat::WindowRect(children[0], control);
    EXPECT_EQ(control.Width(), 377);
    ASSERT_FALSE(sim::MagnifierSources().empty());
    // The source is a 192-pixel square centred on the cursor: 960±96 by 540±96.
    EXPECT_EQ(sim::MagnifierSources().front(), (plat::Rect{864, 444, 1056, 636}));
    MoveTo({300, 200});
    EXPECT_TRUE(WaitFor([] { return sim::MagnifierSources().back() == plat::Rect{204, 104, 396, 296}; }));
    // The host's left edge sits 192 + 3 to the left of the cursor.
    EXPECT_TRUE(WaitFor([&] { return Rect(hosts[0]).left == 300 - 192 - 3; }));
    AM_ToggleMag(1);
    EXPECT_FALSE(plat::WindowIsVisible(hosts[0]));
    AM_ToggleMag(1);
    EXPECT_FALSE(plat::WindowIsVisible(hosts[0]));
}

TEST(Magnifier, HiddenLensMakesNoWakeUps) {
    AM_ToggleMag(0);
    AM_ToggleMag(0);
    plat::SleepMs(50);  // let a refresh that was under way finish
    // Source count once idle. A hidden lens that still refreshed would make it grow.
    const std::size_t before = sim::MagnifierSources().size();
    plat::SleepMs(150);
    EXPECT_EQ(sim::MagnifierSources().size(), before);
}

TEST(Magnifier, WithoutTheSystemMagnifierTheLensStaysUnavailable) {
    // With the system magnifier reported missing, no lens window is shown and no source is ever
    // set.
    sim::SetMagnifierAvailable(false);
    AM_ToggleMag(0);
    for (plat::WindowHandle w : WindowsTitled(u"LPWIN")) EXPECT_FALSE(plat::WindowIsVisible(w));
    AM_ToggleMag(0);
    EXPECT_TRUE(sim::MagnifierSources().empty());
}

TEST(OverlayInput, RawMouseInputThroughTheDispatchMovesTheSpotlight) {
    plat::SetCursorPosition({960, 540});
    AM_ToggleSpotLight(0, 0);
    const plat::WindowHandle spot = WindowsTitled(u"WLPWIN")[0];
    const plat::RawDeviceHandle mouse = sim::AddRawInputDevice({plat::RawInputType::Mouse, u"\\\\?\\HID#VID_1234&PID_5678", 1, 2});
    plat::MouseInput move;
    // A relative move of -460,-240 from 960,540 lands on 500,300. It travels through the raw-input
    // dispatch, not the fixture's MoveTo.
    move.dx = -460;
    move.dy = -240;
    move.flags = plat::kMouseEventMove;
    EXPECT_TRUE(sim::HardwareMouse(mouse, move));
    EXPECT_TRUE(WaitFor([&] { return sim::RegionOf(spot)->hole == plat::Rect{500 - 189, 300 - 189, 500 + 189, 300 + 189}; }));
}

}  // namespace

namespace {

TEST(OverlayIdle, AfterEveryOverlayWasShownAndHiddenNoThreadWakesUp) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the thread sanitizer runs a thread of its own that wakes periodically";
#endif
    using namespace overlay_test;
    // Each overlay is shown and hidden once. The spotlight also handles a move while it is shown.
    AM_ToggleSpotLight(0, 0);
    MoveTo({500, 500});
    AM_ToggleSpotLight(0, 0);
    AM_ToggleHighlight(0, 0);
    AM_ToggleHighlight(0, 1);
    AM_ToggleLaserPen(0, 1, 1);
    AM_ToggleLaserPen(0, 0, 0);
    AM_ToggleSnap(1, 0);
    AM_ToggleSnap(1, 1);
    AM_ToggleMag(0);
    AM_ToggleMag(1);
    plat::SleepMs(200);  // work under way ends
    // At least the window and worker threads of every overlay.
    thread_switches::ExpectNoThreadWakes(1500, 9u, "while the overlays were hidden");
}

}  // namespace
