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
thread_local std::uint64_t t_clockOffsetUs = 0;
thread_local std::uint64_t t_sleptMs = 0;
// Windows' system timer as it is unless a program asks for a finer one.
thread_local bool t_coarseTicks = false;
constexpr std::uint64_t kTickUs = 15625;

std::uint64_t ClockUs() {
    using namespace std::chrono;
    return t_clockOffsetUs +
           static_cast<std::uint64_t>(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}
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
    const std::uint64_t now = ClockUs();
    std::uint64_t wake = now + std::uint64_t{ms} * 1000;
    // A sleep ends on the first tick at or after its end; a sleep of 0 only yields.
    if (t_coarseTicks && ms > 0) wake = (wake + kTickUs - 1) / kTickUs * kTickUs;
    if (t_fastSleep) {
        t_clockOffsetUs += wake - now;
        t_sleptMs += ms;
        std::this_thread::yield();
        return;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(wake - now));
}

std::uint64_t NowMs() {
    const std::uint64_t us = ClockUs();
    return (t_coarseTicks ? us / kTickUs * kTickUs : us) / 1000;
}

std::uint64_t NowUs() { return ClockUs(); }

}  // namespace plat

namespace sim {

void SetFastSleep(bool on) {
    plat::t_fastSleep = on;
    plat::t_sleptMs = 0;
}

std::uint64_t SleptMs() { return plat::t_sleptMs; }

void SetCoarseTicks(bool on) { plat::t_coarseTicks = on; }

}  // namespace sim
