// The scroll worker's wake-up: one step per pass, and no step stranded.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>

#include "devicelib/amlib.h"
#include "devicelib/core/library_state.h"
#include "devicelib/core/scroll_worker.h"
#include "platform/platform.h"

namespace {

std::atomic<int> g_passes{0};
std::atomic<int> g_passDelayMs{0};

// Takes one step toward zero, as the scrolling pass does.
bool OneStepPass() {
    std::atomic<int>& acc = amlib::State().scrollAccumulator;
    int v = acc.load();
    if (v == 0) return false;
    plat::SleepMs(static_cast<std::uint32_t>(g_passDelayMs.load()));
    acc.fetch_add(v > 0 ? -1 : 1);
    g_passes.fetch_add(1);
    return true;
}

bool WaitFor(const std::function<bool()>& cond) {
    for (int i = 0; i < 500; ++i) {
        if (cond()) return true;
        plat::SleepMs(5);
    }
    return cond();
}

void StartWorker() {
    AM_SetSimpleMode(0);
    ASSERT_EQ(AM_InitLib(nullptr, nullptr, 0), 1);
    EXPECT_TRUE(amlib::ScrollWorkerStarted());
    amlib::SetScrollPass(OneStepPass);
}

TEST(ScrollWorker, StepsThatArriveTogetherAreAllTaken) {
    StartWorker();
    amlib::State().scrollAccumulator.store(-3);
    amlib::PulseScrollSignal();
    ASSERT_TRUE(WaitFor([] { return amlib::State().scrollAccumulator.load() == 0; }));
    EXPECT_EQ(g_passes.load(), 3);
}

TEST(ScrollWorker, StepDuringABusyPassIsNotStranded) {
    StartWorker();
    g_passDelayMs = 100;
    amlib::State().scrollAccumulator.fetch_add(1);
    amlib::PulseScrollSignal();
    // While the worker sleeps inside its first pass, one more step arrives.
    plat::SleepMs(20);
    amlib::State().scrollAccumulator.fetch_add(1);
    amlib::PulseScrollSignal();
    // No further input: the worker takes it on its own.
    ASSERT_TRUE(WaitFor([] { return g_passes.load() == 2; }));
    EXPECT_EQ(amlib::State().scrollAccumulator.load(), 0);
}

TEST(ScrollWorker, SecondInitStartsNoSecondWorker) {
    StartWorker();
    EXPECT_FALSE(amlib::StartScrollWorkerOnce());
    EXPECT_EQ(AM_InitLib(nullptr, nullptr, 0), 0);
}

TEST(ScrollWorker, EndedWorkerLeavesNoThreadAndTakesNoMoreSteps) {
    StartWorker();
    ASSERT_TRUE(WaitFor([] { return plat::DetachedThreadsRunning() == 1; }));  // the worker alone
    ASSERT_TRUE(amlib::EndScrollWorker(2000));
    EXPECT_TRUE(WaitFor([] { return plat::DetachedThreadsRunning() == 0; }));
    amlib::State().scrollAccumulator.store(2);
    amlib::PulseScrollSignal();
    plat::SleepMs(50);
    EXPECT_EQ(g_passes.load(), 0);
    EXPECT_EQ(amlib::State().scrollAccumulator.load(), 2);
}

}  // namespace
