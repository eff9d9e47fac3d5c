// Internal state of the simulated platform, shared by its source files.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/sim/sim.h"
#include "platform/sim/sim_model.h"

namespace sim {

struct SimTimer {
    std::uint32_t periodMs = 0;
    std::uint64_t dueMs = 0;
    plat::TimerProc proc = nullptr;
};

// A message sent (not posted): the sender waits until it has been handled.
struct SentMessage {
    plat::WindowMessage msg;
    std::vector<std::uint8_t> payload;  // what lParam points at, if anything
    bool done = false;
    std::intptr_t result = 0;
};

// A registered window class: the name as it was registered, and its procedure.
struct SimClass {
    std::u16string name;
    plat::WindowProc proc = nullptr;
};

// Windows compares window class names and named-object names without regard
// to case: "Window" and "WINDOW" name one class.
std::u16string FoldCase(std::u16string s);

struct SimWindow {
    std::u16string className;
    std::u16string title;
    plat::WindowProc proc = nullptr;
    int x = 0, y = 0, width = 0, height = 0;
    std::uint32_t style = 0;
    plat::WindowHandle parent = 0;
    plat::WindowHandle owner = 0;
    bool visible = false;
    std::uint32_t processId = 1;
    // The model of other applications' windows (sim_model.h).
    std::uint32_t exStyle = 0;
    std::uint32_t threadId = 0;
    std::uint64_t z = 0;          // top-level: higher is nearer the top; child: creation order
    plat::Rect clientInsets;
    std::optional<plat::ScrollBarState> scrollBars[3];  // by plat::ScrollBar
    Responder responder;
    int dispatching = 0;          // messages being handled right now
    // A posted or timer message that the window's thread has taken off the
    // queue but not yet dispatched: the idle wait must count it as work, or it
    // could return in the gap between the get and the dispatch. Cleared when
    // the message is dispatched or when the thread asks for the next one
    // (a loop may drop a message without dispatching it).
    bool taken = false;
    std::deque<plat::WindowMessage> posted;
    // Input messages (kMsgInput): the system hands them out only once no
    // posted message is waiting.
    std::deque<plat::WindowMessage> input;
    std::deque<std::shared_ptr<SentMessage>> sent;
    std::map<std::uint32_t, SimTimer> timers;
    std::vector<LoggedMessage> dispatched;
};

struct SimState {
    std::mutex m;
    std::condition_variable cv;  // any change a waiting thread may care about
    std::optional<std::u16string> windowsBuild = u"19045";
    std::map<std::u16string, SimClass> classes;  // by FoldCase of the name
    std::map<plat::WindowHandle, SimWindow> windows;
    plat::WindowHandle nextWindow = 0x10010;
    std::vector<LoggedMessage> posted;
    std::vector<TimerSet> timersSet;
    std::vector<RawInputRegistration> rawInput;
    bool failRawInput = false;
    std::vector<plat::WindowHandle> notificationTargets;
    bool gateClosed[static_cast<int>(GatePoint::kCount)] = {};
    int gateHeld[static_cast<int>(GatePoint::kCount)] = {};
    std::vector<std::u16string> errorBoxes;
    HookCounts hooks;
    std::map<plat::HookHandle, int> liveHooks;  // handle -> kind (0 fg, 1 mouse, 2 keyboard)
    plat::HookHandle nextHook = 0x500;
    int comInit = 0;
    bool comRefuses = false;

    // The model of the desktop (sim_model.h); guarded by m like the rest.
    struct Process {
        std::u16string imagePath;
        bool openable = true;
    };
    std::map<std::uint32_t, Process> processes;
    std::uint64_t nextZ = 1;
    plat::WindowHandle foreground = 0;
    std::map<std::uint32_t, plat::WindowHandle> focusByThread;
    bool failGuiThreadInfo = false;
    std::vector<LoggedMessage> sentLog;
    plat::Point cursor{960, 540};
    std::optional<plat::Rect> confinement;
    bool swapButtons = false;
    bool keysDown[256] = {};
    std::vector<plat::MonitorInfo> monitors;  // empty: the default monitor
    plat::MonitorHandle nextMonitor = 0x10001;
    std::vector<plat::InputEvent> injected;
    std::map<plat::RawDeviceHandle, RawDevice> rawDevices;
    plat::RawDeviceHandle nextRawDevice = 0x20001;
    std::map<plat::RawInputHandle, plat::RawInputBlock> rawBlocks;
    plat::RawInputHandle nextRawBlock = 0x30001;
    std::map<plat::HookHandle, void (*)()> hookProcs;  // handle -> the library's procedure, if any
};

// Hook bookkeeping shared by the window and input sources; kind 0 foreground,
// 1 mouse, 2 keyboard. They take the lock themselves.
plat::HookHandle AddHook(int kind, void (*proc)());
void DropHook(plat::HookHandle h);

// The monitors in effect (the default one when none were added); caller holds the lock.
std::vector<plat::MonitorInfo> MonitorsLocked();
// Moves the cursor to `p`, kept inside the confinement and on a monitor; caller holds the lock.
void PlaceCursorLocked(plat::Point p);
// Posts kMsgInput with a new block to the window registered for the block's
// usage; caller holds the lock. The window, or 0.
plat::WindowHandle PostRawBlockLocked(plat::RawInputBlock block, std::uint16_t usagePage, std::uint16_t usage);
// The sim's id of the calling thread, for windows the library creates.
std::uint32_t CurrentThreadId();

// A new window of a registered class, owned by the calling thread, on top;
// 0 when the class is not registered. Caller holds S().m.
plat::WindowHandle NewWindowLocked(const char16_t* className, const char16_t* title, const plat::Rect& r,
                                   std::uint32_t style, std::uint32_t exStyle);

SimState& S();

// Holds the calling thread while the gate of `point` is closed; the caller
// holds S().m through `lock`.
void PassGateLocked(std::unique_lock<std::mutex>& lock, GatePoint point);

}  // namespace sim
