#include "devicelib/core/scroll_worker.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "devicelib/core/library_state.h"
#include "devicelib/core/scroll_pass.h"

namespace amlib {
namespace {

struct ScrollSignal {
    std::mutex m;
    std::condition_variable cv;
    // Created signalled: the first wait returns at once. Written under `m`;
    // read without it by producers that find a wake-up already pending.
    std::atomic<bool> latched{true};
    bool end = false;     // set once, by EndScrollWorker
    bool ended = false;   // the worker has left its loop
};

std::atomic<ScrollSignal*> g_signal{nullptr};
std::atomic<ScrollPass> g_pass{&RunScrollPass};
std::once_flag g_startOnce;

// False when the worker is to end.
bool WaitForPulse(ScrollSignal& s) {
    std::unique_lock<std::mutex> lock(s.m);
    s.cv.wait(lock, [&] { return s.latched.load() || s.end; });
    s.latched.store(false);
    return !s.end;
}

void WorkerLoop(ScrollSignal* s) {
    while (WaitForPulse(*s)) {
        // Keep taking steps while the accumulator holds some: several steps
        // that arrived during one pass leave one latched pulse, not several.
        for (;;) {
            ScrollPass pass = g_pass.load(std::memory_order_acquire);
            if (!pass || !pass()) break;
            if (State().scrollAccumulator.load(std::memory_order_acquire) == 0) break;
        }
    }
    {
        std::lock_guard<std::mutex> lock(s->m);
        s->ended = true;
    }
    s->cv.notify_all();
}

}  // namespace

void PulseScrollSignal() {
    ScrollSignal* s = g_signal.load(std::memory_order_acquire);
    if (!s) return;
    // A wake-up is pending: the worker clears the latch before it takes the
    // accumulator, so it will take this step too (added before the pulse).
    // Saves the lock and the notify on every step of a fast thumb wheel.
    if (s->latched.load()) return;
    {
        std::lock_guard<std::mutex> lock(s->m);
        s->latched.store(true);
    }
    s->cv.notify_one();
}

bool StartScrollWorkerOnce() {
    bool started = false;
    std::call_once(g_startOnce, [&] {
        auto* s = new ScrollSignal();  // lives with the process, as the worker does
        g_signal.store(s, std::memory_order_release);
        plat::RunDetached([s] { WorkerLoop(s); });
        started = true;
    });
    return started;
}

bool ScrollWorkerStarted() { return g_signal.load(std::memory_order_acquire) != nullptr; }

bool EndScrollWorker(std::uint32_t timeoutMs) {
    ScrollSignal* s = g_signal.load(std::memory_order_acquire);
    if (!s) return true;
    std::unique_lock<std::mutex> lock(s->m);
    s->end = true;
    s->cv.notify_all();
    return s->cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return s->ended; });
}

void SetScrollPass(ScrollPass pass) {
    g_pass.store(pass, std::memory_order_release);
    PulseScrollSignal();
}

}  // namespace amlib
