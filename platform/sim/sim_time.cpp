#include <atomic>
#include <chrono>
#include <system_error>
#include <thread>

#include "platform/guarded.h"
#include "platform/platform.h"
#include "platform/sim/sim.h"

namespace plat {

namespace {
std::atomic<std::size_t> g_detachedRunning{0};

// Fast sleep of one thread: its sleeps return at once and move its own clock.
thread_local bool t_fastSleep = false;
thread_local std::uint64_t t_clockOffsetMs = 0;
thread_local std::uint64_t t_sleptMs = 0;
}  // namespace

bool RunDetached(std::function<void()> work) {
    g_detachedRunning.fetch_add(1, std::memory_order_acq_rel);
    try {
        std::thread([work = std::move(work)]() mutable {
            Guarded([&] { work(); });
            work = nullptr;  // what the work captured goes before the count drops
            g_detachedRunning.fetch_sub(1, std::memory_order_acq_rel);
        }).detach();
    } catch (...) {  // no thread (system_error) or no memory for one
        g_detachedRunning.fetch_sub(1, std::memory_order_acq_rel);
        return false;
    }
    return true;
}

std::size_t DetachedThreadsRunning() { return g_detachedRunning.load(std::memory_order_acquire); }

void KeepModuleLoaded() {}

void SleepMs(std::uint32_t ms) {
    if (t_fastSleep) {
        t_clockOffsetMs += ms;
        t_sleptMs += ms;
        std::this_thread::yield();
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::uint64_t NowMs() {
    using namespace std::chrono;
    return t_clockOffsetMs +
           static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace plat

namespace sim {

void SetFastSleep(bool on) {
    plat::t_fastSleep = on;
    plat::t_sleptMs = 0;
}

std::uint64_t SleptMs() { return plat::t_sleptMs; }

}  // namespace sim
