/*
 * Shared machinery for the overlays: the latched Signal their workers sleep on, the message loop
 * their window threads run, and a mutex-guarded monitor table. A registry records enrolled windows
 * and signals so that EndOverlayThreads can post each window a quit message and stop each signal.
 * An enrolment that arrives after the end has begun ends the newcomer at once, so no thread is
 * left waiting.
 */
#include "devicelib/presenter/overlay_common.h"

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "devicelib/core/message_window.h"
#include "devicelib/presenter/overlays.h"
#include "platform/input.h"

namespace presenter {
namespace {

// Lock order: the registry lock is a leaf; a signal's own lock is never held
// while taking it.
struct Registry {
    std::mutex m;
    std::vector<plat::WindowHandle> windows;
    std::vector<Signal*> signals;
    // Written under the lock and read under it when enrolling, so each enrolment either lands in
    // the end's copy or sees ending itself.
    std::atomic<bool> ending{false};
};
Registry& Reg() {
    static Registry* r = new Registry;  // lives until the process ends, as the overlays do
    return *r;
}

struct Monitors {
    std::mutex m;
    MonitorTable table;
};
Monitors& Mon() {
    static Monitors* m = new Monitors;
    return *m;
}

}  // namespace

void Signal::Pulse() {
    {
        std::lock_guard<std::mutex> lock(m_);
        pulsed_ = true;
    }
    cv_.notify_all();
}

bool Signal::Wait() {
    std::unique_lock<std::mutex> lock(m_);
    cv_.wait(lock, [&] { return pulsed_ || stopped_; });
    // Clearing the flag makes several pulses sent before one wait count as a single wake-up.
    pulsed_ = false;
    // Stop wins: once stopped, every wait returns false, even with a pulse pending.
    return !stopped_;
}

bool Signal::WaitFor(std::uint32_t ms) {
    std::unique_lock<std::mutex> lock(m_);
    // A time-out with no pulse also returns true, e.g. after 30 ms.
    cv_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return pulsed_ || stopped_; });
    pulsed_ = false;
    return !stopped_;
}

void Signal::Stop() {
    {
        std::lock_guard<std::mutex> lock(m_);
        stopped_ = true;
    }
    cv_.notify_all();
}

std::u16string OverlayTitle(const char16_t* prefix) {
    std::u16string t = prefix;
    // Appends the decimal digits of rand(), e.g. prefix plus "1234".
    for (char c : std::to_string(std::rand())) t.push_back(static_cast<char16_t>(c));
    return t;
}

void RegisterOverlayClass() { plat::RegisterWindowClass(u"Window", amlib::LibraryWindowProc); }

void RunOverlayLoop(plat::WindowHandle first, const std::function<void()>& onPaint) {
    plat::WindowMessage msg;
    while (!OverlaysEnding() && plat::GetWindowMessage(first, msg)) {
        if (msg.message == plat::kMsgSysKeyDown) continue;
        if (msg.message == kMsgPaint) {
            onPaint();
            continue;
        }
        plat::DispatchWindowMessage(msg);
    }
}

// ready is tested first, so a condition that already holds returns without sleeping.
bool WaitUntil(const std::function<bool()>& ready, std::uint32_t stepMs) {
    while (!ready()) {
        if (OverlaysEnding()) return false;
        plat::SleepMs(stepMs);
    }
    return true;
}

void StartOverlayThread(std::function<void()> work) { plat::RunDetached(std::move(work)); }

void EnrolWindow(plat::WindowHandle window) {
    if (!window) return;
    bool ending = false;
    {
        std::lock_guard<std::mutex> lock(Reg().m);
        Reg().windows.push_back(window);
        ending = Reg().ending.load();
    }
    if (ending) plat::PostWindowMessage(window, plat::kMsgQuit, 0, 0);
}

void EnrolSignal(Signal* signal) {
    bool ending = false;
    {
        std::lock_guard<std::mutex> lock(Reg().m);
        Reg().signals.push_back(signal);
        ending = Reg().ending.load();
    }
    if (ending) signal->Stop();
}

bool OverlaysEnding() { return Reg().ending.load(std::memory_order_acquire); }

// The lists are copied under the lock and acted on outside it, keeping the registry lock a leaf
// while Stop takes each signal's own lock.
void EndOverlayThreads() {
    std::vector<plat::WindowHandle> windows;
    std::vector<Signal*> signals;
    {
        std::lock_guard<std::mutex> lock(Reg().m);
        Reg().ending.store(true, std::memory_order_release);
        windows = Reg().windows;
        signals = Reg().signals;
    }
    for (Signal* s : signals) s->Stop();
    for (plat::WindowHandle w : windows) plat::PostWindowMessage(w, plat::kMsgQuit, 0, 0);
}

void RebuildMonitorTable() {
    // The table is built outside the lock; only the assignment is guarded.
    const MonitorTable t = BuildMonitorTable(plat::Monitors());
    std::lock_guard<std::mutex> lock(Mon().m);
    Mon().table = t;
}

MonitorTable CurrentMonitorTable() {
    std::lock_guard<std::mutex> lock(Mon().m);
    return Mon().table;
}

void SetMonitorSlot0(const plat::Rect& r) {
    std::lock_guard<std::mutex> lock(Mon().m);
    Mon().table.rects[0] = r;
    // The count becomes 1 only when the table was empty; a larger count is kept.
    if (Mon().table.count == 0) Mon().table.count = 1;
}

plat::Point Cursor() {
    plat::Point p;
    if (!plat::CursorPosition(p)) return {};
    return p;
}

}  // namespace presenter
