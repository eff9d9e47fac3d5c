// AM_ExecuteAction: every action code against the simulated platform's
// injected-input and shell logs; the move function's steps; the double
// click's thread; the one-button spotlight/laser pointer; the overlay
// actions; and an idle library after a binding toggled the spotlight.
#include <gtest/gtest.h>

#include <cstdlib>

#include "devicelib/core/input_state.h"
#include "devicelib/core/library_state.h"
#include "devicelib/core/move_function.h"
#include "devicelib/presenter/action_functions.h"
#include "devicelib/presenter/highlighter.h"
#include "devicelib/presenter/magnifier.h"
#include "devicelib/presenter/snap.h"
#include "platform/sim/sim.h"
#include "platform/sim/sim_shell.h"
#include "testing/virtual/virtual_bus.h"
#include "tests/presenter/overlay_fixture.h"
#include "tests/presenter/thread_switches.h"
#include "tests/presenter/trigger_fixture.h"

using namespace triggertest;

namespace {

using Data = std::vector<std::uint8_t>;

// Pads the data with zeros to 256 bytes so the action can read any index. A length of -1 passes
// 256, as the matcher does, so bytes past the given data read as zero.
int Execute(std::uint8_t action, Data data, int pressed, int length = -1) {
    data.resize(256);
    return AM_ExecuteAction(action, data.data(), length < 0 ? 256 : length, pressed);
}

// One table row. result defaults to 1, and codes outside the action table expect 256. scrollSteps
// is the expected scrollAccumulator after the call.
struct ActionCase {
    const char* what;
    std::uint8_t action;
    Data data;
    int pressed;
    int length;  // -1: the matcher's 256
    std::vector<plat::InputEvent> injected;
    int result = 1;
    int scrollSteps = 0;
};

// Action 1: data[0] chooses down or up, and data[1]'s bits pick buttons combined into one event.
// Action 2: keys from index 1 up to the first zero or the length. Action 6: data[0] signed wheel
// notches (0xFE is -2), data[1] signed scroll steps (0xFF is -1). Action 21: a chord on press
// only, released in reverse.
const ActionCase kActionCases[] = {
    {"1: left and first extra pressed in one event", 1, {1, 1 | 8}, 1, -1, {Mouse(0x0002 | 0x0080, 1)}},
    {"1: right and second extra released", 1, {0, 2 | 16}, 0, -1, {Mouse(0x0010 | 0x0100, 2)}},
    {"1: both extras, middle", 1, {1, 4 | 8 | 16}, 1, -1, {Mouse(0x0020 | 0x0080, 3)}},
    {"1: no button bits sends nothing", 1, {1, 0}, 1, -1, {}},
    {"1: the data decides down or up, not the press state", 1, {0, 1}, 1, -1, {Mouse(0x0004)}},
    {"2: keys at 1 to 3 go down, nothing from the first 0", 2, {1, 'A', 'B', 'C', 0, 'D'}, 1, -1,
     {Key('A', true), Key('B', true), Key('C', true)}},
    {"2: data[0] 0 releases them", 2, {0, 'A', 'B'}, 0, -1, {Key('A', false), Key('B', false)}},
    {"2: stops at the length", 2, {1, 'A', 'B', 'C'}, 1, 3, {Key('A', true), Key('B', true)}},
    {"2: length 1 has no keys", 2, {1, 'A'}, 1, 1, {}},
    {"6: two notches down and three steps right", 6, {0xFE, 3}, 1, -1, {Wheel(-2)}, 1, 3},
    {"6: steps only", 6, {0, 0xFF}, 0, -1, {}, 1, -1},
    {"6: nothing at all", 6, {0, 0}, 1, -1, {}},
    {"15: a mode-1 hold without a wheel turn taps mute", 15, {1}, 0, -1, Tap(0xAD)},
    {"21: chord down in order, up in reverse", 21, {0, 0x11, 0x10, 'T', 0, 'X'}, 1, -1,
     {Key(0x11, true), Key(0x10, true), Key('T', true), Key('T', false), Key(0x10, false), Key(0x11, false)}},
    {"21: stops at the length", 21, {0, 0x11, 'T'}, 1, 2, {Key(0x11, true), Key(0x11, false)}},
    {"21: nothing on release", 21, {0, 0x11, 'T'}, 0, -1, {}},
    {"0: known, does nothing", 0, {1, 'A'}, 1, -1, {}},
    {"3 is outside the table", 3, {1, 'A'}, 1, -1, {}, 256},
    {"4 is outside the table", 4, {1, 1}, 1, -1, {}, 256},
    {"7 is outside the table", 7, {1, 1}, 1, -1, {}, 256},
    {"8 is outside the table", 8, {1, 1}, 1, -1, {}, 256},
    {"9 is outside the table", 9, {1, 1}, 1, -1, {}, 256},
    {"22 is outside the table", 22, {1, 1}, 1, -1, {}, 256},
    {"255 is outside the table", 255, {1, 1}, 1, -1, {}, 256},
};

// The scroll accumulator and wheel state are global and persist, so each case resets them before
// running.
TEST(ExecuteAction, EachCodeInjectsWhatItShould) {
    for (const ActionCase& c : kActionCases) {
        SCOPED_TRACE(c.what);
        amlib::State().scrollAccumulator = 0;
        amlib::Input().wheelMode = c.action == 15 ? 1 : 0;  // a hold of mode 1 was pressed before
        amlib::Input().wheelLatch = 0;
        int result = 0;
        // InjectedBy returns only the events injected while the lambda runs.
        const auto injected = InjectedBy([&] { result = Execute(c.action, c.data, c.pressed, c.length); });
        EXPECT_EQ(result, c.result);
        EXPECT_TRUE(Same(injected, c.injected)) << Describe(injected);
        EXPECT_EQ(amlib::State().scrollAccumulator.load(), c.scrollSteps);
    }
}

// Null data reads as zeros, so action 2 finds no keys. With length 1, action 1's button byte lies
// past the length and reads as zero, so nothing is sent, yet both return 1.
TEST(ExecuteAction, NullDataOrShortLengthReadsAsZero) {
    EXPECT_TRUE(InjectedBy([] { EXPECT_EQ(AM_ExecuteAction(2, nullptr, 256, 1), 1); }).empty());
    unsigned char one[1] = {1};
    EXPECT_TRUE(InjectedBy([&] { EXPECT_EQ(AM_ExecuteAction(1, one, 1, 1), 1); }).empty());
}

TEST(ExecuteAction, ShellActionsOnPressWithComInitialisedForTheCall) {
    // The shell codes act only on press; a release returns 1 and records nothing.
    for (std::uint8_t code : {10, 11, 12, 13}) EXPECT_EQ(Execute(code, {}, 0), 1);
    EXPECT_TRUE(sim::ShellRequests().empty()) << "nothing on release";
    for (std::uint8_t code : {10, 11, 12, 13}) EXPECT_EQ(Execute(code, {}, 1), 1);
    // One request per code, in the order the codes were called.
    EXPECT_EQ(sim::ShellRequests(), (std::vector<sim::ShellRequest>{
                                        {u"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}", true},
                                        {u"calc.exe", true},
                                        {u"ToggleDesktop", true},
                                        {u"http://", true},
                                    }));
    EXPECT_EQ(sim::ComInitCount(), 0) << "every call uninitialises what it initialised";
}

// Action 15 on press takes the mode from data[0] and the reverse flag from data[1], and clears the
// latch. The release clears the mode.
TEST(ExecuteAction, WheelFunctionSetsTheModeAndTheReleaseEndsIt) {
    amlib::InputState& in = amlib::Input();
    in.wheelLatch = 1;
    EXPECT_EQ(Execute(15, {4, 1}, 1), 1);
    EXPECT_EQ(in.wheelMode.load(), 4);
    EXPECT_EQ(in.wheelReverse.load(), 1);
    EXPECT_EQ(in.wheelLatch.load(), 0);
    in.wheelLatch = 1;  // the wheel turned during the hold
    // With the latch set, the release injects nothing even though the mode was not 1.
    EXPECT_TRUE(InjectedBy([] { Execute(15, {}, 0); }).empty());
    EXPECT_EQ(in.wheelMode.load(), 0);
    Execute(15, {2}, 1);
    EXPECT_TRUE(InjectedBy([] { Execute(15, {}, 0); }).empty()) << "only mode 1 taps mute";
}

// On press the divisor is data[0] + 1 (3 gives 4, 255 gives 256) and both remainders are cleared.
// The release only clears the active flag.
TEST(ExecuteAction, SlowDownWhileHeld) {
    amlib::InputState& in = amlib::Input();
    in.slowdownRemainderX = 5;
    in.slowdownRemainderY = -3;
    Execute(19, {3}, 1);
    EXPECT_EQ(in.slowdownActive.load(), 1);
    EXPECT_EQ(in.slowdownDivisor.load(), 4);
    EXPECT_EQ(in.slowdownRemainderX.load(), 0);
    EXPECT_EQ(in.slowdownRemainderY.load(), 0);
    Execute(19, {3}, 0);
    EXPECT_EQ(in.slowdownActive.load(), 0);
    Execute(19, {255}, 1);
    EXPECT_EQ(in.slowdownDivisor.load(), 256);
}

// ---- move function ----

struct MoveCase {
    const char* what;
    int mode;
    std::vector<std::pair<int, int>> motion;
    std::vector<plat::InputEvent> injected;  // press, motion and release together
    int scrollSteps = 0;
};
// Each row's motion is handed in between the press and the release of action 16, whose data[0] is
// the mode. The descriptions trace how the accumulated motion is cut into steps of 20.
const MoveCase kMoveCases[] = {
    {"mode 1 without movement: one mute tap", 1, {}, Tap(0xAD)},
    {"mode 1 with motion of 20 or less: still undecided, one mute tap", 1, {{20, 0}, {0, -20}, {-20, 0}}, Tap(0xAD)},
    {"mode 1: the step that decides does nothing else", 1, {{0, 100}}, {}},
    {"mode 1: y 65 gives three volume-down taps and keeps 5 (5 + 15 is 20: nothing; + 1 one more)", 1,
     {{0, 25}, {0, 40}, {0, 15}, {0, 1}}, Taps(0xAE, 3) + Taps(0xAE, 1)},
    {"mode 1: y -20 gives one volume-up tap", 1, {{0, 25}, {0, -45}}, Tap(0xAF)},
    {"mode 1: y +20 gives nothing", 1, {{0, 25}, {0, -5}}, {}},
    {"mode 1: x decides too, then only y counts", 1, {{-30, 0}, {500, 0}, {0, -41}}, Taps(0xAF, 2)},
    {"mode 2: whole steps scroll and turn the wheel, the rest is kept", 2, {{25, 0}, {45, -41}, {0, -19}},
     {Wheel(2), Wheel(1)}, 3},
    {"mode 2: a fraction sends nothing", 2, {{25, 0}, {-19, 19}}, {}, 0},
    {"mode 2: no mute on release", 2, {}, {}},
};

// The press, the motion and the release run inside one InjectedBy. After every release the
// installed move function must be cleared back to 0.
TEST(MoveFunction, StepsFromTheAccumulatedMotion) {
    for (const MoveCase& c : kMoveCases) {
        SCOPED_TRACE(c.what);
        amlib::State().scrollAccumulator = 0;
        const auto injected = InjectedBy([&] {
            Execute(16, {static_cast<std::uint8_t>(c.mode)}, 1);
            // The mouse handler hands the motion to the step the action installed.
            for (const auto& [dx, dy] : c.motion) amlib::HandMotionToMoveFunction(dx, dy);
            Execute(16, {}, 0);
        });
        EXPECT_TRUE(Same(injected, c.injected)) << Describe(injected);
        EXPECT_EQ(amlib::State().scrollAccumulator.load(), c.scrollSteps);
        EXPECT_EQ(amlib::Input().moveFunction.load(), 0);
    }
}

// Two motions at the int32 maximum must still produce a bounded number of events.
TEST(MoveFunction, HugeMotionStaysBounded) {
    Execute(16, {1}, 1);
    // A y of 50 is more than enough to decide mode 1, so the two huge motions below are stepped
    // rather than deciding.
    amlib::HandMotionToMoveFunction(0, 50);
    const auto injected = InjectedBy([] {
        amlib::HandMotionToMoveFunction(0x7FFFFFFF, 0x7FFFFFFF);
        amlib::HandMotionToMoveFunction(0x7FFFFFFF, 0x7FFFFFFF);
    });
    // Allows, for each of the two calls, at most 65536 / 20 + 1 taps of two events each, about
    // 13112 events in all.
    EXPECT_LE(injected.size(), 2u * 2u * (65536u / 20u + 1u));
    EXPECT_FALSE(injected.empty());
    Execute(16, {}, 0);
}

// ---- double click ----

std::vector<plat::InputEvent> WaitForInjected(std::size_t before, std::size_t count) {
    // WaitFor gives up after its default 5000 ms. Since then returns whatever arrived, so a short
    // list fails the comparison instead of hanging.
    overlay_test::WaitFor([&] { return injected::Mark() >= before + count; });
    return injected::Since(before);
}

TEST(DoubleClick, PrimaryButtonDownUpDownUpOnAThreadOfItsOwn) {
    for (bool swapped : {false, true}) {
        SCOPED_TRACE(swapped ? "swapped buttons: the right one is primary" : "left button");
        sim::SetMouseButtonsSwapped(swapped);
        const std::size_t before = injected::Mark();
        // The release does nothing. The press returns at once while the four clicks are injected
        // later from another thread.
        EXPECT_EQ(Execute(5, {}, 0), 1);
        EXPECT_EQ(Execute(5, {}, 1), 1);
        const auto injected = WaitForInjected(before, 4);
        // With swapped buttons the right button is primary, so its down and up flags are expected
        // instead.
        const std::uint32_t down = swapped ? 0x0008 : 0x0002, up = swapped ? 0x0010 : 0x0004;
        EXPECT_TRUE(Same(injected, {Mouse(down), Mouse(up), Mouse(down), Mouse(up)})) << Describe(injected);
        // Waits for the click thread to finish, so its events cannot leak into the next iteration
        // or test.
        overlay_test::WaitFor([] { return plat::DetachedThreadsRunning() == 0; });
    }
}

// ---- overlays ----

TEST(OverlayActions, HighlightOnPressSnapOnReleaseMagnifierOnPress) {
    plat::SetCursorPosition({500, 500});
    // Action 17 acts only on press, and each press toggles the highlighter.
    Execute(17, {}, 0);
    EXPECT_FALSE(presenter::HighlighterVisible());
    Execute(17, {}, 1);
    EXPECT_TRUE(presenter::HighlighterVisible());
    Execute(17, {}, 1);
    EXPECT_FALSE(presenter::HighlighterVisible());

    // Action 18 with data 1 ignores the press and toggles the snap overlay on each release.
    Execute(18, {1}, 1);
    EXPECT_FALSE(presenter::SnapVisible());
    Execute(18, {1}, 0);
    EXPECT_TRUE(presenter::SnapVisible());
    Execute(18, {1}, 0);
    EXPECT_FALSE(presenter::SnapVisible());

    Execute(20, {0}, 0);
    EXPECT_FALSE(presenter::MagnifierVisible());
    // In the simulation the magnifier may report itself unavailable instead of showing.
    Execute(20, {0}, 1);
    EXPECT_TRUE(presenter::MagnifierVisible() || presenter::MagnifierUnavailable());
    Execute(20, {1}, 1);
    EXPECT_FALSE(presenter::MagnifierVisible());
}

TEST(SpotlightOrLaser, AShortClickTogglesTheSpotlight) {
    plat::SetCursorPosition({500, 500});
    Execute(14, {}, 1);
    EXPECT_EQ(AM_IsSpotLightOn(), 0);
    // A short click shows the spotlight only on its release; the press alone changes nothing.
    Execute(14, {}, 0);
    EXPECT_EQ(AM_IsSpotLightOn(), 1);
    EXPECT_EQ(AM_IsLaserPenOn(), 0);
    // Pressed again while the spotlight shows: the release hides it.
    Execute(14, {}, 1);
    EXPECT_EQ(AM_IsSpotLightOn(), 1);
    Execute(14, {}, 0);
    EXPECT_EQ(AM_IsSpotLightOn(), 0);
    // The hold timer was killed by each release: the laser never shows.
    plat::SleepMs(400);
    EXPECT_EQ(AM_IsLaserPenOn(), 0);
}

TEST(SpotlightOrLaser, AHoldShowsTheLaserUntilTheRelease) {
    plat::SetCursorPosition({500, 500});
    const std::uint64_t pressedAt = plat::NowMs();
    Execute(14, {}, 1);
    ASSERT_TRUE(overlay_test::WaitFor([] { return AM_IsLaserPenOn() == 1; }));
    // The laser appears no sooner than 250 ms after the press.
    EXPECT_GE(plat::NowMs() - pressedAt, 250u);
    EXPECT_EQ(AM_IsSpotLightOn(), 0);
    Execute(14, {}, 0);
    EXPECT_EQ(AM_IsLaserPenOn(), 0);
    EXPECT_EQ(AM_IsSpotLightOn(), 0) << "a hold never toggles the spotlight";
}

// ---- idle ----

TEST(TriggerIdle, AfterABindingToggledTheSpotlightNoThreadWakesUp) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the thread sanitizer runs a thread of its own that wakes periodically";
#endif
    vdev::Bus();
    AM_SetSimpleMode(0);
    // The library must initialise before a binding can be set and matched.
    ASSERT_EQ(AM_InitLib(Client, nullptr, 0), 1);
    // Binds device button bit 0x01 to action 14, the spotlight or laser.
    AM_TRIGGER_DEF b = Binding(0x01, 0, 14);
    AM_SetTriggerEvent(b);
    plat::SetCursorPosition({500, 500});
    for (int click = 0; click < 2; ++click) {  // on, then off
        // A press then a release counts as one short click, turning the spotlight on the first
        // time and off the second.
        EXPECT_EQ(amlib::MatchTrigger(DeviceButtons(1, 1)), 1);
        EXPECT_EQ(amlib::MatchTrigger(DeviceButtons(0, 1)), 1);
        EXPECT_EQ(AM_IsSpotLightOn(), click == 0 ? 1 : 0);
    }
    plat::SleepMs(400);  // past the laser's hold time, had its timer been left running
    // 1.5 s in the test command; TRELLISK_IDLE_SECONDS=30 measures the long idle.
    const char* seconds = std::getenv("TRELLISK_IDLE_SECONDS");
    // At least the scroll worker and the overlays' threads.
    thread_switches::ExpectNoThreadWakes(seconds ? static_cast<unsigned>(std::atoi(seconds)) * 1000u : 1500u, 3u,
                                         "while the library was idle");
}

}  // namespace
