// The scroll animation thread: steps only while there is something to
// animate, sleeps otherwise, and ends when stopped.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/scroll_animator.h"

namespace tray {
namespace {

using namespace std::chrono_literals;

// Waits until the animation has settled (with a generous deadline that only
// a hang reaches).
bool WaitSettled(const ScrollAnimator& a) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
        if (!NeedsStep(a.Snapshot())) return true;
        std::this_thread::sleep_for(2ms);
    }
    return false;
}

TEST(ScrollAnimator, WheelStepsGlideToTheTargetAndSettle) {
    std::atomic<int> repaints{0};
    ScrollAnimator a([&] { ++repaints; });
    a.SetRows({43, 10, 43, 43, 43});
    a.Start();
    EXPECT_FALSE(a.WheelAwayFromUser());  // already at the top
    ASSERT_TRUE(a.WheelTowardUser(106));
    ASSERT_TRUE(a.WheelTowardUser(106));
    ASSERT_TRUE(WaitSettled(a));
    const ScrollState s = a.Snapshot();
    EXPECT_EQ(s.firstShown, 2);
    EXPECT_EQ(s.target, 2);
    EXPECT_EQ(s.offset, 0);
    // Every step repainted, and only steps woke the thread.
    EXPECT_GT(repaints.load(), 2);
    EXPECT_EQ(static_cast<std::uint64_t>(repaints.load()), a.Wakeups());
    a.Stop();
    EXPECT_FALSE(a.Running());
}

TEST(ScrollAnimator, WheelStopsWhenTheRestFits) {
    ScrollAnimator a(nullptr);
    a.SetRows({43, 10, 43});
    EXPECT_FALSE(a.WheelTowardUser(106));  // all rows fit
    EXPECT_TRUE(a.WheelTowardUser(80));
    EXPECT_FALSE(a.WheelTowardUser(80));   // rows from the second on fit into 80
    EXPECT_EQ(a.Snapshot().target, 1);
    a.Reset();
    EXPECT_EQ(a.Snapshot(), ScrollState{});
}

TEST(ScrollAnimator, IdleThreadDoesNotWakeAndStopEndsIt) {
    ScrollAnimator a([] {});
    a.SetRows({43, 43});
    a.Start();
    std::this_thread::sleep_for(100ms);  // ten animation periods
    EXPECT_EQ(a.Wakeups(), 0u);
    EXPECT_TRUE(a.Running());
    a.Stop();
    EXPECT_FALSE(a.Running());
    a.Start();  // a list shown again after its thread stopped gets a new one
    EXPECT_TRUE(a.Running());
}

TEST(ScrollAnimator, StopDuringAnAnimationEndsTheThread) {
    std::atomic<int> repaints{0};
    ScrollAnimator a([&] { ++repaints; });
    a.SetRows(std::vector<int>(40, 100));
    a.Start();
    for (int i = 0; i < 30; ++i) a.WheelTowardUser(100);
    while (repaints.load() == 0) std::this_thread::sleep_for(1ms);
    a.Stop();
    EXPECT_FALSE(a.Running());
    EXPECT_TRUE(NeedsStep(a.Snapshot()));  // stopped before it settled
}

}  // namespace
}  // namespace tray
