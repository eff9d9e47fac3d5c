// Test-side view of the simulated platform: what tests set up, deliver and
// read back. The library never includes this header. The desktop around the
// library (other windows, focus, input, monitors) is in sim_model.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace sim {

// ---- time ----
// On the calling thread only: plat::SleepMs returns at once and moves this
// thread's clock (plat::NowMs, plat::NowUs) forward by the time asked, so a test runs a
// transport's polls and budgets without waiting for them. Other threads keep
// real time.
void SetFastSleep(bool on);
// What plat::SleepMs was asked to sleep on this thread since SetFastSleep.
std::uint64_t SleptMs();
// On the calling thread only: the system timer ticks every 15.625 ms, as
// Windows' does by default. plat::NowMs (the tick count) moves in those
// steps and a plat::SleepMs ends on the first tick at or after its end;
// plat::NowUs (the performance counter) stays precise.
void SetCoarseTicks(bool on);

// ---- faults ----
// On the calling thread only: every call into the simulated platform throws
// std::bad_alloc, as a platform call that runs out of memory would.
void SetPlatformCallsThrow(bool on);

// ---- system facts ----
// The "CurrentBuild" value; nullopt makes the value unreadable.
void SetWindowsBuild(std::optional<std::u16string> build);

// ---- windows ----
plat::WindowHandle FindWindowByClass(const std::u16string& className);
std::u16string WindowTitle(plat::WindowHandle window);
bool WindowVisible(plat::WindowHandle window);
// Waits until a window of the class exists; 0 on time-out.
plat::WindowHandle WaitForWindowOfClass(const std::u16string& className, unsigned timeoutMs);

struct LoggedMessage {
    plat::WindowHandle window;
    std::uint32_t message;
    std::uintptr_t wParam;
    std::intptr_t lParam;
};
// Messages that reached a window procedure through dispatch, in order.
std::vector<LoggedMessage> DispatchedMessages(plat::WindowHandle window);
// Every posted message, in order.
std::vector<LoggedMessage> PostedMessages();
// How many messages have been posted so far, and a wait until there are `count`.
std::size_t PostedCount();
bool WaitForPostedCount(std::size_t count, unsigned timeoutMs);

// Sends WM_DEVICECHANGE with a device-interface broadcast for `path` and waits
// until the window's thread has handled it (as the system's send does).
// False when the window's thread did not handle it within the time-out.
bool DeliverDeviceInterfaceChange(plat::WindowHandle window, std::uint32_t event, const std::u16string& path,
                                  unsigned timeoutMs = 5000);
// Sends any WM_DEVICECHANGE with a raw broadcast record (size in its first bytes).
bool DeliverDeviceChangeRecord(plat::WindowHandle window, std::uint32_t event, std::vector<std::uint8_t> record,
                               unsigned timeoutMs = 5000);
// Sends WM_POWERBROADCAST to every top-level window of the process, as the
// system broadcasts it, and waits until each window's thread has handled it or
// the time-out passed. The windows that handled it.
std::vector<plat::WindowHandle> BroadcastPower(std::uint32_t pbt, unsigned timeoutMs = 5000);
// Every window timer set so far, in order (a timer may have fired and been
// killed since).
struct TimerSet {
    plat::WindowHandle window = 0;
    std::uint32_t id = 0;
    std::uint32_t ms = 0;
};
std::vector<TimerSet> TimersSet();
// Waits until the library's message window has tried to register for raw input.
plat::WindowHandle WaitForRegisteredWindow(unsigned timeoutMs);

// ---- raw input and notifications ----
struct RawInputRegistration {
    plat::WindowHandle target;
    std::vector<plat::RawInputUsage> entries;
    bool accepted = true;  // false when the test made the registration fail
};
std::vector<RawInputRegistration> RawInputRegistrations();
void FailRawInputRegistration(bool fail);
std::vector<plat::WindowHandle> HidNotificationTargets();

// ---- gates ----
// A gate holds every thread that reaches its point until the test opens it
// again: the way to stop a library thread at the wrong moment, let another
// thread run, then let the first go on.
enum class GatePoint {
    RawInputRegistration,  // on entry to plat::RegisterRawInput, before anything is registered
    kCount
};
void CloseGate(GatePoint point);
void OpenGate(GatePoint point);
// Waits until at least `count` threads are held at the point; false on time-out.
bool WaitUntilHeld(GatePoint point, int count = 1, unsigned timeoutMs = 5000);

// ---- message boxes ----
std::vector<std::u16string> ErrorBoxes();

// ---- hooks and COM ----
struct HookCounts {
    int foregroundInstalled = 0, foregroundLive = 0;
    int mouseInstalled = 0, mouseLive = 0;
    int keyboardInstalled = 0, keyboardLive = 0;
};
HookCounts Hooks();
int ComInitCount();  // initialisations minus uninitialisations
// COM refuses to initialise (another concurrency model on the thread).
void SetComRefuses(bool refuses);

}  // namespace sim
