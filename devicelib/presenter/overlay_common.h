// What the overlays share: the wake-up signal of their worker threads, the
// window loop of their window threads, titles, the monitor table and the end
// of all their threads.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "devicelib/presenter/geometry.h"
#include "platform/platform.h"

namespace presenter {

constexpr std::uint32_t kMsgPaint = 0x000F;

// A latched wake-up: a pulse that arrives while the worker is busy is kept
// for its next wait, so no motion is lost between two waits.
class Signal {
public:
    void Pulse();
    // Blocks until pulsed; false when the overlays are ending.
    bool Wait();
    // As Wait, at most `ms`; true also on time-out (unless ending).
    bool WaitFor(std::uint32_t ms);
    void Stop();

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool pulsed_ = false;
    bool stopped_ = false;
};

// "<prefix><rand()>", as each window thread names its windows.
std::u16string OverlayTitle(const char16_t* prefix);
// Registers the overlay class ("Window", the library's window procedure).
void RegisterOverlayClass();
// Serves `first`'s messages until the quit message: system key presses are
// dropped, paint requests go to `onPaint`, the rest is dispatched.
void RunOverlayLoop(plat::WindowHandle first, const std::function<void()>& onPaint);
// Polls every `stepMs` until `ready()` holds or the overlays are ending
// (then false). A window thread that fails sets what `ready` reads.
bool WaitUntil(const std::function<bool()>& ready, std::uint32_t stepMs);
// Starts a thread of an overlay; it is counted so the end can wait for it.
void StartOverlayThread(std::function<void()> work);
// Known to the end: windows get the quit message, signals stop.
void EnrolWindow(plat::WindowHandle window);
void EnrolSignal(Signal* signal);
bool OverlaysEnding();

// The monitor table that every toggle rebuilds; guarded for the workers.
void RebuildMonitorTable();
MonitorTable CurrentMonitorTable();
void SetMonitorSlot0(const plat::Rect& r);
// Reads the cursor; (0, 0) when it cannot be read.
plat::Point Cursor();

}  // namespace presenter
