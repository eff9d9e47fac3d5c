// Every test process that starts the library stops it before it exits and
// waits until the library's own threads are done (all but the scroll worker,
// which lives with the process). A process that exits while one of them is
// still starting or inside a window call can hang in Wine's exit until the
// Wine server kills it, which fails a test that had passed.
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
        const std::size_t lasting = amlib::ScrollWorkerStarted() ? 1 : 0;
        const std::uint64_t end = testing_support::NowMs() + kExitWaitMs;
        while (plat::DetachedThreadsRunning() > lasting && testing_support::NowMs() < end)
            testing_support::PumpFor(5);
        // Not a failure of the test that ran: say it, so that a hang in the
        // exit that follows has a cause on record.
        if (plat::DetachedThreadsRunning() > lasting)
            std::fprintf(stderr, "orderly exit: %zu library threads still running after %u ms\n",
                         plat::DetachedThreadsRunning() - lasting, kExitWaitMs);
    }
};

[[maybe_unused]] ::testing::Environment* const kOrderlyExit =
    ::testing::AddGlobalTestEnvironment(new OrderlyExit);

}  // namespace
