// Every test process that starts the library stops it before it exits and
// waits until no thread of the library runs any more, the scroll worker
// included. Wine's exit kills the threads that are left, and killing one was
// seen to crash the exit now and then (glibc's free in the dying thread), or
// to hang it until the Wine server killed the program: either fails a test
// that had passed.
//
// On Windows the program then ends with TerminateProcess once the results
// are printed: even with none of our threads left, Wine's ordinary exit
// (library destructors, DLL detach) was seen to hang now and then until its
// server killed the program. TerminateProcess hangs far more rarely, so the
// result is also written where the Wine wrapper looks for it. This file
// holds the test programs' main().
#if defined(_WIN32)
#include <windows.h>
#endif

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "devicelib/amlib.h"
#include "devicelib/core/library_state.h"
#include "devicelib/core/scroll_worker.h"
#include "devicelib/presenter/overlays.h"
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
        presenter::EndOverlayThreads();
        while (plat::DetachedThreadsRunning() > 0 && testing_support::NowMs() < end) testing_support::PumpFor(5);
        // Not a failure of the test that ran: say it, so that a crash or hang
        // in the exit that follows has a cause on record.
        if (plat::DetachedThreadsRunning() > 0)
            std::fprintf(stderr, "orderly exit: %zu library threads still running after %u ms\n",
                         plat::DetachedThreadsRunning(), kExitWaitMs);
    }
};

#if defined(_WIN32)
// The Wine wrapper (cmake/wine-emulator.sh) names a file here; the result
// written to it stands even if Wine fails to end the program afterwards.
void WriteResultFile(int result) {
    const char* path = std::getenv("TRELLISK_RESULT_FILE");
    if (!path || !*path) return;
    if (std::FILE* f = std::fopen(path, "w")) {
        std::fprintf(f, "%d\n", result);
        std::fclose(f);
    }
}
#endif

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new OrderlyExit);
    const int result = RUN_ALL_TESTS();
    std::fflush(stdout);
    std::fflush(stderr);
#if defined(_WIN32)
    WriteResultFile(result);
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(result));
#endif
    return result;
}
