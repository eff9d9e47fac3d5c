// The seam between the device library and the operating system.
//
// Everything here speaks in the library's terms. platform/win32 implements it
// with a few lines of Win32 each; platform/sim is an in-process model that the
// Linux build and the tests drive. HID access is not here: it goes through the
// run-time HidBus table (platform/hidbus.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace plat {

using WindowHandle = std::uintptr_t;

// Messages the library's window procedure handles, with their Windows values.
enum : std::uint32_t {
    kMsgQuit = 0x0012,
    kMsgTimer = 0x0113,
    kMsgInput = 0x00FF,
    kMsgSysKeyDown = 0x0104,
    kMsgPowerBroadcast = 0x0218,
    kMsgDeviceChange = 0x0219,
};

enum : std::uint32_t {
    kDeviceArrival = 0x8000,
    kDeviceRemoveComplete = 0x8004,
    kDevTypDeviceInterface = 5,
    kPbtResumeCritical = 6,
    kPbtResumeSuspend = 7,
    kPbtResumeAutomatic = 18,
};

// ---- threads ------------------------------------------------------------
// Runs `work` on a new thread that nobody joins; it ends with the work or
// with the process. False when no thread could be started.
bool RunDetached(std::function<void()> work);
// How many of those threads are still running their work. A test process
// waits for none to be left before it exits: Wine's exit, when it has to
// kill a thread that is left, was seen to crash or hang now and then.
std::size_t DetachedThreadsRunning();
// Keeps the module that holds the library's code loaded until the process
// ends, whatever FreeLibrary calls follow: its threads, windows and timers
// outlive AM_FreeLib, and code of an unloaded module would crash them. Once
// is enough; further calls do nothing. Nothing to do in the simulation.
void KeepModuleLoaded();

// ---- time -------------------------------------------------------------
// On Windows a sleep ends on a tick of the system timer (every 15.625 ms
// unless a program asked for a finer timer): a sleep of 1 ms may last 16.
void SleepMs(std::uint32_t ms);
// The system's tick count (GetTickCount64): monotonic, but it advances in
// steps of 10 to 16 ms, so it cannot time a budget of a few milliseconds.
// For tests' waits only; the library times nothing with it.
std::uint64_t NowMs();
// Monotonic microseconds from the performance counter, precise to well
// under a millisecond: every budget, time-out and elapsed figure of the
// library is timed with it.
std::uint64_t NowUs();
inline std::uint64_t PreciseNowMs() { return NowUs() / 1000; }

// ---- process-wide named lock -------------------------------------------
// A mutex that other processes of the same user see under the same name.
struct NamedMutex;
NamedMutex* CreateNamedMutex(const char16_t* name);
bool LockNamedMutex(NamedMutex* m, std::uint32_t timeoutMs);
void UnlockNamedMutex(NamedMutex* m);
void CloseNamedMutex(NamedMutex* m);

// ---- system facts -------------------------------------------------------
// The "CurrentBuild" text of the running Windows; false when it cannot be read.
bool ReadWindowsBuild(std::u16string& out);

// ---- the library's message window ----------------------------------------
using WindowProc = std::intptr_t (*)(WindowHandle, std::uint32_t msg, std::uintptr_t wParam,
                                     std::intptr_t lParam);
using TimerProc = void (*)(WindowHandle, std::uint32_t timerId);

struct WindowMessage {
    WindowHandle window = 0;
    std::uint32_t message = 0;
    std::uintptr_t wParam = 0;
    std::intptr_t lParam = 0;
};

bool RegisterWindowClass(const char16_t* className, WindowProc proc);
// A hidden overlapped top-level window, never shown.
WindowHandle CreateHiddenWindow(const char16_t* className, const char16_t* title, int x, int y, int width,
                                int height);
std::intptr_t DefaultWindowProc(WindowHandle, std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam);
// Blocks for the next message of this window; false on quit or error.
bool GetWindowMessage(WindowHandle window, WindowMessage& out);
// Translates and dispatches (to the window procedure or a timer procedure).
void DispatchWindowMessage(const WindowMessage& msg);
bool PostWindowMessage(WindowHandle window, std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam);
void SetWindowTimer(WindowHandle window, std::uint32_t id, std::uint32_t ms, TimerProc proc);
void KillWindowTimer(WindowHandle window, std::uint32_t id);

struct RawInputUsage {
    std::uint16_t usagePage;
    std::uint16_t usage;
    std::uint32_t flags;
};
constexpr std::uint32_t kRawInputSink = 0x100;
bool RegisterRawInput(const RawInputUsage* entries, int count, WindowHandle target);
// Device-interface arrival and removal of the HID class for this window.
bool RegisterHidNotifications(WindowHandle target);

// The "error" box with an OK button and the application's title.
void ShowErrorBox(const char16_t* text);

// ---- global hooks ---------------------------------------------------------
// Installed with their procedures through platform/hooks.h.
using HookHandle = std::uintptr_t;
void RemoveForegroundHook(HookHandle h);
void RemoveHook(HookHandle h);

// ---- COM on the calling thread ----------------------------------------------
// True when this call initialised COM (also when it already was, in the same
// mode): only then is a matching ComUninitialize due.
bool ComInitialize();
void ComUninitialize();

}  // namespace plat
