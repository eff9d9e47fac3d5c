// Monitors of the desktop: the overlays cover them and size themselves by them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/geometry.h"
#include "platform/platform.h"

namespace plat {

using MonitorHandle = std::uintptr_t;

struct MonitorInfo {
    MonitorHandle handle = 0;
    Rect bounds;    // screen coordinates
    Rect workArea;  // bounds less the task bar and docked bars
    bool primary = false;
    std::u16string deviceName;  // "\\.\DISPLAY1"
};

// What to answer when no monitor contains the point or window.
enum class MonitorFallback : std::uint32_t { None = 0, Primary = 1, Nearest = 2 };

// In the system's enumeration order.
std::vector<MonitorInfo> Monitors();
MonitorHandle MonitorFromPoint(Point screen, MonitorFallback fallback);
// The monitor that holds the largest part of the window.
MonitorHandle MonitorFromWindow(WindowHandle window, MonitorFallback fallback);
bool ReadMonitor(MonitorHandle monitor, MonitorInfo& out);

}  // namespace plat
