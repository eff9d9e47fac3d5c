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
};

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
    std::deque<plat::WindowMessage> posted;
    std::deque<std::shared_ptr<SentMessage>> sent;
    std::map<std::uint32_t, SimTimer> timers;
    std::vector<LoggedMessage> dispatched;
};

struct SimState {
    std::mutex m;
    std::condition_variable cv;  // any change a waiting thread may care about
    std::optional<std::u16string> windowsBuild = u"19045";
    std::map<std::u16string, plat::WindowProc> classes;
    std::map<plat::WindowHandle, SimWindow> windows;
    plat::WindowHandle nextWindow = 0x10010;
    std::vector<LoggedMessage> posted;
    std::vector<RawInputRegistration> rawInput;
    bool failRawInput = false;
    std::vector<plat::WindowHandle> notificationTargets;
    std::vector<std::u16string> errorBoxes;
    HookCounts hooks;
    std::map<plat::HookHandle, int> liveHooks;  // handle -> kind (0 fg, 1 mouse, 2 keyboard)
    plat::HookHandle nextHook = 0x500;
    int comInit = 0;
};

SimState& S();

}  // namespace sim
