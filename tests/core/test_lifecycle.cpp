// AM_InitLib and AM_FreeLib on the simulated platform. Each case runs in a
// process of its own, so each starts with a library that was never started.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "devicelib/amlib.h"
#include "devicelib/core/library_state.h"
#include "devicelib/devices/enumeration.h"
#include "platform/sim/sim.h"
#include "testing/event_recorder.h"

namespace ts = testing_support;

namespace {

void AMLIB_CALL OtherCallback(AM_CALLBACK_EVENT) {}

// True when a power broadcast reached the window's procedure within 300 ms.
bool BroadcastReached(plat::WindowHandle window) {
    const std::vector<plat::WindowHandle> handled = sim::BroadcastPower(plat::kPbtResumeAutomatic, 300);
    return std::find(handled.begin(), handled.end(), window) != handled.end();
}

AM_FILTER_DEF Entry(std::uint32_t vid, std::uint32_t pid) {
    AM_FILTER_DEF f{};
    f.type = 254;
    f.vendorId = vid;
    f.productId = pid;
    return f;
}

TEST(Lifecycle, SecondInitKeepsFirstCallbackFiltersAndHooks) {
    AM_FILTER_DEF first[] = {Entry(0x1A2B, 0x0001)};
    ASSERT_EQ(AM_InitLib(ts::RecordEvent, first, 1), 1);
    AM_FILTER_DEF second[] = {Entry(0x9999, 0x0002), Entry(0x8888, 0x3)};
    EXPECT_EQ(AM_InitLib(OtherCallback, second, 2), 0);

    EXPECT_EQ(amlib::State().callback.load(), &ts::RecordEvent);
    EXPECT_EQ(amlib::State().filterCount.load(), 1);
    EXPECT_TRUE(amlib::FilterAdmits(254, 0x1A2B, 0x0001, 255, 255, 255));
    EXPECT_FALSE(amlib::FilterAdmits(254, 0x9999, 0x0002, 255, 255, 255));

    const sim::HookCounts hooks = sim::Hooks();
    EXPECT_EQ(hooks.mouseInstalled, 1);
    EXPECT_EQ(hooks.keyboardInstalled, 1);
    EXPECT_EQ(hooks.foregroundInstalled, 1);
    EXPECT_EQ(sim::ComInitCount(), 1);
}

TEST(Lifecycle, CountAbove200IsClamped) {
    std::vector<AM_FILTER_DEF> many(250, Entry(0x1, 0x2));
    many[199] = Entry(0x4242, 0x7);
    many[200] = Entry(0x5353, 0x8);  // beyond the table: dropped
    AM_SetSimpleMode(0);
    ASSERT_EQ(AM_InitLib(nullptr, many.data(), 250), 1);
    EXPECT_EQ(amlib::State().filterCount.load(), 200);
    EXPECT_TRUE(amlib::FilterAdmits(254, 0x4242, 0x7, 255, 255, 255));
    EXPECT_FALSE(amlib::FilterAdmits(254, 0x5353, 0x8, 255, 255, 255));
}

TEST(Lifecycle, FreeLibRemovesHooksAndStopsEvents) {
    ASSERT_EQ(AM_InitLib(ts::RecordEvent, nullptr, 0), 1);
    ASSERT_TRUE(ts::WaitForKindCount(AM_EVENT_ENUMERATED, 1, 5000));  // the first pass
    const plat::WindowHandle window = sim::WaitForRegisteredWindow(5000);
    ASSERT_NE(window, 0u);

    AM_FreeLib();
    const sim::HookCounts hooks = sim::Hooks();
    EXPECT_EQ(hooks.mouseLive, 0);
    EXPECT_EQ(hooks.keyboardLive, 0);
    EXPECT_EQ(hooks.foregroundLive, 0);
    EXPECT_EQ(sim::ComInitCount(), 0);

    // A pass after the stop raises nothing.
    ts::ClearEvents();
    amlib::RunEnumerationPass();
    EXPECT_TRUE(ts::Events().empty());

    // The quit message ends the window thread: a later resume starts no pass.
    plat::SleepMs(200);
    const auto posted = sim::PostedMessages();
    ASSERT_FALSE(posted.empty());
    EXPECT_EQ(posted.back().message, plat::kMsgQuit);
    EXPECT_FALSE(BroadcastReached(window));
}

TEST(Lifecycle, FreeLibBeforeTheStartOrTwiceUndoesNothingTwice) {
    AM_SetSimpleMode(0);
    AM_FreeLib();  // nothing started yet: nothing to undo
    EXPECT_EQ(sim::ComInitCount(), 0);
    ASSERT_EQ(AM_InitLib(ts::RecordEvent, nullptr, 0), 1);
    EXPECT_EQ(sim::ComInitCount(), 1);
    AM_FreeLib();
    AM_FreeLib();
    EXPECT_EQ(sim::ComInitCount(), 0);
    EXPECT_EQ(sim::Hooks().foregroundLive, 0);
    EXPECT_EQ(amlib::State().callback.load(), nullptr);
}

// A client thread that runs another COM model: CoInitialize refuses, and
// AM_FreeLib must not take away the client's own initialisation.
TEST(Lifecycle, FreeLibUninitialisesComOnlyWhenItsOwnInitWorked) {
    AM_SetSimpleMode(0);
    sim::SetComRefuses(true);
    ASSERT_EQ(AM_InitLib(ts::RecordEvent, nullptr, 0), 1);
    sim::SetComRefuses(false);
    ASSERT_TRUE(plat::ComInitialize());  // the client's own
    AM_FreeLib();
    EXPECT_EQ(sim::ComInitCount(), 1) << "the client's initialisation stays";
}

TEST(Lifecycle, FreeLibRightAfterInitEndsTheWindowThread) {
    // The window does not exist yet when the stop comes: the thread must not
    // enter its loop later.
    ASSERT_EQ(AM_InitLib(nullptr, nullptr, 0), 1);
    AM_FreeLib();
    const plat::WindowHandle window = sim::WaitForWindowOfClass(u"Window", 5000);
    ASSERT_NE(window, 0u);
    EXPECT_FALSE(BroadcastReached(window));
}

// The stop meets the window thread while it registers its window (held in
// the raw-input registration, before its loop): the stop must reach the loop.
TEST(Lifecycle, FreeLibWhileTheWindowThreadRegistersEndsIt) {
    sim::CloseGate(sim::GatePoint::RawInputRegistration);
    ASSERT_EQ(AM_InitLib(ts::RecordEvent, nullptr, 0), 1);
    ASSERT_TRUE(sim::WaitUntilHeld(sim::GatePoint::RawInputRegistration));
    const plat::WindowHandle window = amlib::State().messageWindow.load();
    ASSERT_NE(window, 0u);
    AM_FreeLib();
    const std::size_t running = plat::DetachedThreadsRunning();
    sim::OpenGate(sim::GatePoint::RawInputRegistration);
    // A thread that got the stop ends as soon as it reaches its loop; a
    // broadcast sent before that would still be answered on its way out, as
    // sent messages come before posted ones, so wait for the end first.
    for (int i = 0; i < 500 && plat::DetachedThreadsRunning() >= running; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(BroadcastReached(window)) << "the window thread runs on";
}

TEST(Lifecycle, SimpleModeZeroStartsNoWindowThread) {
    AM_SetSimpleMode(0);
    ASSERT_EQ(AM_InitLib(ts::RecordEvent, nullptr, 0), 1);
    plat::SleepMs(600);  // longer than the thread's start-up pause and first pass
    EXPECT_EQ(sim::FindWindowByClass(u"Window"), 0u);
    EXPECT_TRUE(sim::RawInputRegistrations().empty());
    EXPECT_TRUE(sim::HidNotificationTargets().empty());
    EXPECT_EQ(ts::CountOfKind(AM_EVENT_ENUMERATED), 0);
    // The hooks do not depend on the window thread.
    EXPECT_EQ(sim::Hooks().mouseLive, 1);
}

TEST(Lifecycle, SettersStoreTheirValues) {
    AM_SetSlowdoenModifier(0x1203, 5);
    EXPECT_EQ(amlib::State().slowdownModifier.load(), 0x03);
    EXPECT_EQ(amlib::State().slowdownFactor.load(), 5);
    AM_SetSlowDown(10, 3.0f);  // accepted, no effect
    EXPECT_EQ(amlib::State().slowdownFactor.load(), 5);
    AM_EnableTilt(1);
    AM_EnableRawInput(1);
    AM_SetActiveNotify(2);
    EXPECT_EQ(amlib::State().tilt.load(), 1);
    EXPECT_EQ(amlib::State().rawInputEvents.load(), 1);
    EXPECT_EQ(amlib::State().activeNotify.load(), 2);
}

}  // namespace
