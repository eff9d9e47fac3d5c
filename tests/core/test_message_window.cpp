// The message-window thread on the simulated platform.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "devicelib/amlib.h"
#include "devicelib/core/library_state.h"
#include "devicelib/core/message_window.h"
#include "devicelib/presenter/overlays.h"
#include "platform/sim/sim.h"
#include "testing/event_recorder.h"

namespace ts = testing_support;

namespace {

// A power broadcast reaches every top-level window; true when the library's
// message window handled it.
bool BroadcastReached(plat::WindowHandle window, std::uint32_t pbt) {
    // BroadcastPower returns the windows whose procedure handled the broadcast. Here it is called
    // without the 300 ms limit the lifecycle tests pass.
    const std::vector<plat::WindowHandle> handled = sim::BroadcastPower(pbt);
    return std::find(handled.begin(), handled.end(), window) != handled.end();
}

// The mode is set before AM_InitLib, which starts the window thread for it. The helper waits for
// the start-up pass and then for the registered window. It uses EXPECT rather than ASSERT because
// gtest's ASSERT cannot return from a function with a value. On failure it returns 0 and the
// caller's checks fail instead.
plat::WindowHandle StartAndWaitForWindow(int mode) {
    AM_SetSimpleMode(mode);
    EXPECT_EQ(AM_InitLib(ts::RecordEvent, nullptr, 0), 1);
    EXPECT_TRUE(ts::WaitForKindCount(AM_EVENT_ENUMERATED, 1, 5000));
    const plat::WindowHandle window = sim::WaitForRegisteredWindow(5000);
    EXPECT_NE(window, 0u);
    return window;
}

// RegistrationCase holds a simple mode, the usage pages expected in order in the single raw-input
// registration, and whether HID notifications should be registered too.
struct RegistrationCase {
    int mode;
    std::vector<std::uint16_t> pages;
    bool notifications;
};

// PrintTo lets gtest show a failing parameter by its mode instead of as raw bytes.
void PrintTo(const RegistrationCase& c, std::ostream* os) { *os << "mode " << c.mode; }

class RawInputRegistration : public ::testing::TestWithParam<RegistrationCase> {};

TEST_P(RawInputRegistration, EntriesByMode) {
    const RegistrationCase c = GetParam();
    const plat::WindowHandle window = StartAndWaitForWindow(c.mode);
    const auto regs = sim::RawInputRegistrations();
    // All pages must arrive in one registration call, not one call per page.
    ASSERT_EQ(regs.size(), 1u) << "one call";
    EXPECT_EQ(regs[0].target, window);
    EXPECT_TRUE(regs[0].accepted);
    ASSERT_EQ(regs[0].entries.size(), c.pages.size());
    for (std::size_t i = 0; i < c.pages.size(); ++i) {
        EXPECT_EQ(regs[0].entries[i].usagePage, c.pages[i]);
        // The first entry, on page 0x0001, asks for usage 2, and every later page asks for usage
        // 1. Each entry carries the sink flag, so input keeps arriving while the window is hidden.
        EXPECT_EQ(regs[0].entries[i].usage, i == 0 ? 2 : 1);
        EXPECT_EQ(regs[0].entries[i].flags, plat::kRawInputSink);
    }
    // Notifications are registered right after raw input, on the same thread.
    for (int i = 0; i < 200 && sim::HidNotificationTargets().empty(); ++i) plat::SleepMs(5);
    EXPECT_EQ(sim::HidNotificationTargets().size(), c.notifications ? 1u : 0u);
    EXPECT_TRUE(sim::ErrorBoxes().empty());
    // rfind at position 0 is a prefix test: the title must begin with "AMWIN".
    EXPECT_EQ(sim::WindowTitle(window).rfind(u"AMWIN", 0), 0u);
    EXPECT_FALSE(sim::WindowVisible(window));
}

// Modes 3, 2 and 7 register the seven pages of kFull, and mode 1 only the two of kBasic. Mode 2
// differs from 3 only in skipping notifications.
const std::vector<std::uint16_t> kFull = {0x0001, 0xFF18, 0xFF29, 0xFF31, 0xFF23, 0xFF9A, 0xFF28};
const std::vector<std::uint16_t> kBasic = {0x0001, 0xFF18};

INSTANTIATE_TEST_SUITE_P(Modes, RawInputRegistration,
                         ::testing::Values(RegistrationCase{3, kFull, true}, RegistrationCase{1, kBasic, true},
                                           RegistrationCase{2, kFull, false}, RegistrationCase{7, kFull, true}),
                         [](const auto& info) { return "Mode" + std::to_string(info.param.mode); });

// A refused raw-input registration shows exactly one box with the text "error". Notifications are
// still registered afterwards, and the loop keeps running.
TEST(MessageWindow, FailedRegistrationShowsErrorAndKeepsRunning) {
    sim::FailRawInputRegistration(true);
    const plat::WindowHandle window = StartAndWaitForWindow(3);
    for (int i = 0; i < 100 && sim::HidNotificationTargets().empty(); ++i) plat::SleepMs(10);
    EXPECT_EQ(sim::ErrorBoxes(), std::vector<std::u16string>{u"error"});
    EXPECT_EQ(sim::HidNotificationTargets().size(), 1u);
    // The loop still runs: a resume leads to a pass.
    ASSERT_TRUE(BroadcastReached(window, plat::kPbtResumeSuspend));
    // The count is 2 because the first pass is the start-up one awaited in StartAndWaitForWindow.
    EXPECT_TRUE(ts::WaitForKindCount(AM_EVENT_ENUMERATED, 2, 5000));
}

// Three resume kinds come 100 ms apart, and `last` is taken after each broadcast returns. One pass
// must follow, no sooner than 450 ms after the last notification, so each notification restarts
// the delay. The 1200 ms wait leaves room for a second pass that must not come.
TEST(MessageWindow, ResumeNotificationsCoalesceIntoOnePass) {
    const plat::WindowHandle window = StartAndWaitForWindow(3);
    ts::ClearEvents();
    const std::uint32_t kinds[] = {plat::kPbtResumeCritical, plat::kPbtResumeSuspend, plat::kPbtResumeAutomatic};
    std::uint64_t last = 0;
    for (std::uint32_t pbt : kinds) {
        ASSERT_TRUE(BroadcastReached(window, pbt));
        last = ts::NowMs();
        plat::SleepMs(100);
    }
    ASSERT_TRUE(ts::WaitForKindCount(AM_EVENT_ENUMERATED, 1, 5000));
    plat::SleepMs(1200);  // time enough for a second pass, if one were coming
    const auto passes = ts::EventsOfKind(AM_EVENT_ENUMERATED);
    ASSERT_EQ(passes.size(), 1u);
    // The pass follows the last notification, not the first.
    EXPECT_GE(passes[0].atMs, last + 450);
}

// The overlays' windows are made with the library's window procedure and get
// every power broadcast too: only the message window may schedule the pass.
TEST(MessageWindow, OnlyTheMessageWindowSchedulesThePassOnResume) {
    const plat::WindowHandle window = StartAndWaitForWindow(3);
    AM_ToggleLaserPen(0, 0, 0);  // makes the laser pointer window and the input shields
    const plat::WindowHandle laser = presenter::LaserWindow();
    ASSERT_NE(laser, 0u);
    ts::ClearEvents();
    const std::vector<plat::WindowHandle> handled = sim::BroadcastPower(plat::kPbtResumeAutomatic);
    ASSERT_NE(std::find(handled.begin(), handled.end(), window), handled.end());
    ASSERT_NE(std::find(handled.begin(), handled.end(), laser), handled.end());
    std::vector<plat::WindowHandle> resumeTimers;
    // Both windows handled the broadcast, but only the message window may have set the resume
    // timer id. A timer on the laser window would schedule a second pass.
    for (const sim::TimerSet& t : sim::TimersSet())
        if (t.id == amlib::kResumeTimerId) resumeTimers.push_back(t.window);
    EXPECT_EQ(resumeTimers, std::vector<plat::WindowHandle>{window});
    ASSERT_TRUE(ts::WaitForKindCount(AM_EVENT_ENUMERATED, 1, 5000));
}

TEST(MessageWindow, OtherPowerBroadcastsStartNoPass) {
    const plat::WindowHandle window = StartAndWaitForWindow(3);
    ts::ClearEvents();
    // Kinds 4 and 10 are handled but are not resume kinds. 900 ms is well past the 450 ms delay,
    // so any pass they scheduled would have shown up.
    ASSERT_TRUE(BroadcastReached(window, 4 /* suspend */));
    ASSERT_TRUE(BroadcastReached(window, 10 /* power status change */));
    plat::SleepMs(900);
    EXPECT_EQ(ts::CountOfKind(AM_EVENT_ENUMERATED), 0);
}

TEST(MessageWindow, SysKeyDownIsNotDispatched) {
    const plat::WindowHandle window = StartAndWaitForWindow(3);
    // Posted messages are taken in order. Once the marker posted after the system key has been
    // dispatched, the key has already been through the loop, so its absence from the dispatched
    // list proves it was held back.
    constexpr std::uint32_t kMarker = 0x0400 + 7;  // a private message after it
    ASSERT_TRUE(plat::PostWindowMessage(window, plat::kMsgSysKeyDown, 0x12, 0));
    ASSERT_TRUE(plat::PostWindowMessage(window, kMarker, 0, 0));
    bool markerSeen = false;
    // Polls for the marker for up to 200 × 10 ms.
    for (int i = 0; i < 200 && !markerSeen; ++i) {
        for (const auto& m : sim::DispatchedMessages(window)) markerSeen |= m.message == kMarker;
        if (!markerSeen) plat::SleepMs(10);
    }
    ASSERT_TRUE(markerSeen);
    for (const auto& m : sim::DispatchedMessages(window)) EXPECT_NE(m.message, plat::kMsgSysKeyDown);
}

TEST(MessageWindow, ForeignDeviceChangeBroadcastsAreIgnored) {
    const plat::WindowHandle window = StartAndWaitForWindow(3);
    ts::ClearEvents();
    // A volume broadcast (type 2) and an interface broadcast with another event.
    std::vector<std::uint8_t> volume(20, 0);
    // Same layout as the interface record: size at byte 0 and type at byte 4. Type 2 is not an
    // interface broadcast, so it must raise nothing.
    volume[0] = 20;
    volume[4] = 2;
    EXPECT_TRUE(sim::DeliverDeviceChangeRecord(window, plat::kDeviceArrival, volume));
    // 0x0007 is neither arrival nor removal, and the removal path names no listed device. Neither
    // may raise an event within 100 ms.
    EXPECT_TRUE(sim::DeliverDeviceInterfaceChange(window, 0x0007 /* devnodes changed */, u"\\\\?\\hid#x"));
    EXPECT_TRUE(sim::DeliverDeviceInterfaceChange(window, plat::kDeviceRemoveComplete, u"\\\\?\\HID#NOT_LISTED"));
    plat::SleepMs(100);
    EXPECT_TRUE(ts::Events().empty());
}

}  // namespace
