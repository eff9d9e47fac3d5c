// Every test process that starts the library stops it before it exits and
// waits until no thread of the library runs any more, the scroll worker
// included. Wine's exit kills the threads that are left, and killing one was
// seen to crash the exit now and then (glibc's free in the dying thread), or
// to hang it until the Wine server killed the program: either fails a test
// that had passed.
#include <gtest/gtest.h>

#include <cstdio>

#include "devicelib/amlib.h"
#include "devicelib/core/library_state.h"
#include "devicelib/core/scroll_worker.h"
#include "platform/platform.h"
#include "testing/event_recorder.h"

namespace {

constexpr unsigned kExitWaitMs = 5000;

class OrderlyExit : public ::testing::Environment {
public:
    void TearDown() override {
        if (amlib::State().notInitialised.load() == 0) AM_FreeLib();
        const std::uint64_t end = testing_support::NowMs() + kExitWaitMs;
        amlib::EndScrollWorker(kExitWaitMs);
        while (plat::DetachedThreadsRunning() > 0 && testing_support::NowMs() < end) testing_support::PumpFor(5);
        // Not a failure of the test that ran: say it, so that a crash or hang
        // in the exit that follows has a cause on record.
        if (plat::DetachedThreadsRunning() > 0)
            std::fprintf(stderr, "orderly exit: %zu library threads still running after %u ms\n",
                         plat::DetachedThreadsRunning(), kExitWaitMs);
    }
};

[[maybe_unused]] ::testing::Environment* const kOrderlyExit =
    ::testing::AddGlobalTestEnvironment(new OrderlyExit);

}  // namespace
