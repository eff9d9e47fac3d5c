// Foreground tracking: the class name the scrolling rules read, whether the
// foreground frame hosts another process's window, and event 10.
#include <string>

#include "devicelib/amlib.h"
#include "devicelib/core/hooks.h"
#include "devicelib/core/input_state.h"
#include "devicelib/core/library_state.h"
#include "platform/guarded.h"
#include "platform/window_system.h"

namespace amlib {

namespace {

// Windows keeps window families free of cycles; the bound only guards
// against a family that changes while it is walked.
constexpr int kMaxFamilyDepth = 256;

// The last descendant of `top` whose process differs from `processId`:
// a frame that shows another application's window inside it (a store app's
// frame, a remote desktop) names that application's process here.
std::uint32_t HostedProcess(plat::WindowHandle top, std::uint32_t processId) {
    std::uint32_t hosted = 0;
    for (plat::WindowHandle child : plat::ChildWindows(top)) {
        const std::uint32_t pid = plat::WindowProcessId(child);
        if (pid != 0 && pid != processId) hosted = pid;
    }
    return hosted;
}

// The image path as a 260-character buffer takes it. False, with the path
// empty, when the process cannot be opened for query, its path cannot be
// read, or the path does not fit (it is never cut into a wrong one).
bool ReadImagePath(std::uint32_t processId, std::u16string& path) {
    path.clear();
    if (plat::ProcessImagePath(processId, path) && path.size() < kImagePathChars) return true;
    path.clear();
    return false;
}

}  // namespace

plat::WindowHandle TopLevelByParents(plat::WindowHandle window) {
    for (int depth = 0; window && depth < kMaxFamilyDepth; ++depth) {
        const plat::WindowHandle up = plat::ParentWindow(window);
        if (!up) break;
        window = up;
    }
    return window;
}

void ForegroundHook(plat::WindowHandle window) try {
    if (!window) return;
    const plat::WindowHandle top = TopLevelByParents(window);
    const std::uint32_t processId = plat::WindowProcessId(window);
    const std::u16string className = plat::WindowClassName(top, kForegroundClassChars);

    InputState& input = Input();
    input.foregroundHostsOtherProcess.store(0, std::memory_order_relaxed);
    std::u16string path;
    // Hosted windows are looked for only when the frame's own path was read:
    // a process that refuses query access, or whose path is unreadable or too
    // long, leaves the path empty and the hosting flag clear; the change is
    // still reported.
    if (ReadImagePath(processId, path)) {
        if (const std::uint32_t hosted = HostedProcess(top, processId)) {
            input.foregroundHostsOtherProcess.store(1, std::memory_order_relaxed);
            ReadImagePath(hosted, path);
        }
    }
    SetForegroundClass(className);

    if (!HasCallback()) return;
    AM_FOREGROUND_DEF payload{};
    payload.className = reinterpret_cast<const am_wchar*>(className.c_str());
    payload.imagePath = reinterpret_cast<const am_wchar*>(path.c_str());
    payload.window = window;
    payload.topWindow = top;
    RaiseEvent(AM_EVENT_FOREGROUND, &payload);
} catch (...) {
    plat::Contained();
}

}  // namespace amlib
