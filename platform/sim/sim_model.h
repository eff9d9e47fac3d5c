// Test-side view of the simulated desktop: other applications' windows and
// processes, foreground and focus, cursor and keys, monitors, the input that
// the library injects and the raw input and hardware events that tests feed
// in. The library never includes this header.
//
// How the model follows Windows:
// - Top-level windows stack newest on top, topmost ones above all others;
//   bringing a window to the foreground raises it. Child windows stack in
//   creation order from the top (as dialog controls do), so ChildWindows lists
//   them in creation order, depth first.
// - Focus is kept per thread; a window's thread defaults to the main thread of
//   its process. The library's own windows belong to the thread that created
//   them, in this process (id kThisProcess).
// - Hooks run synchronously on the thread that feeds the event in (on Windows
//   they run on the installing thread's message loop), most recent hook first.
// - Raw input is posted as kMsgInput to the window registered for the
//   device's usage (the latest registration wins; one without the sink flag
//   gets nothing while another process is in front). Low-level hooks do not
//   hold raw input back: raw input reports motion and clicks that a hook
//   swallows, which the library relies on.
// - Relative motion moves the cursor one pixel per count (no acceleration);
//   the cursor stays inside the confinement rectangle and on some monitor.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/geometry.h"
#include "platform/hooks.h"
#include "platform/input.h"
#include "platform/monitors.h"
#include "platform/sim/sim.h"
#include "platform/window_system.h"

namespace sim {

constexpr std::uint32_t kThisProcess = 1;

// ---- processes ----
// `openable` false: the process refuses query access (elevated, protected).
void AddProcess(std::uint32_t processId, const std::u16string& imagePath, bool openable = true);

// ---- windows ----
struct WindowSpec {
    std::u16string className;
    std::u16string title;
    std::uint32_t style = 0;  // kStyleVisible makes it visible
    std::uint32_t exStyle = 0;
    plat::WindowHandle parent = 0;  // with kStyleChild
    plat::WindowHandle owner = 0;   // top-level windows only
    plat::Rect rect;                // in the parent's client area, or on the screen
    plat::Rect clientInsets;        // frame widths: left, top, right, bottom
    std::uint32_t processId = 0;    // 0: the parent's or owner's process, else kThisProcess
    std::uint32_t threadId = 0;     // 0: the main thread of the process
};
plat::WindowHandle CreateWindow(const WindowSpec& spec);
// Destroys the window, its descendants and the windows it owns.
void DestroyWindow(plat::WindowHandle window);
void SetWindowVisible(plat::WindowHandle window, bool visible);
void SetWindowStyles(plat::WindowHandle window, std::uint32_t style, std::uint32_t exStyle);
void SetWindowRect(plat::WindowHandle window, const plat::Rect& rect);
void SetScrollBar(plat::WindowHandle window, plat::ScrollBar bar, const plat::ScrollBarState& state);
// Answers sends to a window that has no procedure of the library's.
using Responder = std::function<std::intptr_t(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam)>;
void SetResponder(plat::WindowHandle window, Responder responder);
std::uint32_t WindowThreadId(plat::WindowHandle window);

// ---- foreground and focus ----
// Brings the window's top-level window to the front and gives the focus of
// its thread to `window`; then runs the foreground hooks.
void SetForegroundWindow(plat::WindowHandle window);
// Gives the focus of the window's thread to it (0 clears the focus of `thread`).
void SetFocusWindow(plat::WindowHandle window);
void ClearFocus(std::uint32_t threadId);
// The foreground thread's GUI state cannot be read (the attach fallback still works).
void FailGuiThreadInfo(bool fail);

// ---- cursor and keys ----
std::optional<plat::Rect> CursorConfinement();
void SetMouseButtonsSwapped(bool swapped);

// ---- monitors ----
// Without AddMonitor calls the desktop has one primary 1920 x 1080 monitor
// with a 40-pixel task bar at the bottom. The first AddMonitor replaces it.
plat::MonitorHandle AddMonitor(const plat::Rect& bounds, const plat::Rect& workArea, bool primary = false);
void RemoveMonitor(plat::MonitorHandle monitor);

// ---- injected input and messages ----
// The events the library injected, in order, with their extra information:
// the newest kInjectedLogCap / 2 to kInjectedLogCap of them.
constexpr std::size_t kInjectedLogCap = 1 << 16;
std::vector<plat::InputEvent> InjectedInput();
void ClearInjectedInput();
// Messages sent (not posted) to any window, in order.
std::vector<LoggedMessage> SentMessages();
// Posted messages of one window, in order.
std::vector<LoggedMessage> PostedMessagesTo(plat::WindowHandle window);

// ---- raw input ----
struct RawDevice {
    plat::RawInputType type = plat::RawInputType::Hid;
    std::u16string name;  // "\\?\HID#VID_..."
    std::uint16_t usagePage = 0;
    std::uint16_t usage = 0;
};
plat::RawDeviceHandle AddRawInputDevice(const RawDevice& device);
// The handle stays known to blocks already posted; its name can no longer be read.
void RemoveRawInputDevice(plat::RawDeviceHandle device);
// Each posts one kMsgInput to the window registered for the device's usage and
// returns that window; 0 when no window takes it.
plat::WindowHandle PostRawMouse(plat::RawDeviceHandle device, const plat::RawMouse& mouse);
plat::WindowHandle PostRawKeyboard(plat::RawDeviceHandle device, const plat::RawKeyboard& keyboard);
plat::WindowHandle PostRawHid(plat::RawDeviceHandle device, const std::vector<std::uint8_t>& report,
                              std::uint32_t reportCount = 1);
// Raw-input handles not yet released (a handle lives until its message has
// been dispatched).
std::size_t LiveRawInputBlocks();
// Waits until the window has no queued message, none taken off the queue and
// not yet dispatched, and none being dispatched.
bool WaitUntilIdle(plat::WindowHandle window, unsigned timeoutMs = 5000);

// ---- hardware input ----
// A mouse or key event from a device, through the whole path: raw input to
// the registered window (device handle `device`), the low-level hooks, then
// the cursor and key state unless a hook swallowed it. True when it was not
// swallowed.
bool HardwareMouse(plat::RawDeviceHandle device, const plat::MouseInput& input);
bool HardwareKey(plat::RawDeviceHandle device, const plat::KeyInput& input);
// A mouse event that another program injected with SendInput (remote
// desktop, an on-screen keyboard, a macro tool): raw input gets it with a
// null device handle, as Windows delivers it, and the hooks with the injected
// flag; it is not in InjectedInput, which lists the library's own.
bool OtherProgramMouse(const plat::MouseInput& input);

}  // namespace sim
