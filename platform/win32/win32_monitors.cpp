// Monitors through user32.
#include <windows.h>

#include "platform/guarded.h"
#include "platform/monitors.h"

namespace plat {
namespace {

bool Read(HMONITOR monitor, MonitorInfo& out) {
    MONITORINFOEXW info = {};
    info.cbSize = sizeof(info);
    if (!GetMonitorInfoW(monitor, &info)) return false;
    out.handle = reinterpret_cast<MonitorHandle>(monitor);
    out.bounds = {info.rcMonitor.left, info.rcMonitor.top, info.rcMonitor.right, info.rcMonitor.bottom};
    out.workArea = {info.rcWork.left, info.rcWork.top, info.rcWork.right, info.rcWork.bottom};
    out.primary = (info.dwFlags & MONITORINFOF_PRIMARY) != 0;
    out.deviceName.assign(reinterpret_cast<const char16_t*>(info.szDevice));
    return true;
}

BOOL CALLBACK CollectMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM out) try {
    MonitorInfo info;
    if (Read(monitor, info)) reinterpret_cast<std::vector<MonitorInfo>*>(out)->push_back(info);
    return TRUE;
} catch (...) {
    return plat::Contained<BOOL>(FALSE);  // no room: the list ends here
}

}  // namespace

std::vector<MonitorInfo> Monitors() {
    std::vector<MonitorInfo> out;
    EnumDisplayMonitors(nullptr, nullptr, CollectMonitor, reinterpret_cast<LPARAM>(&out));
    return out;
}

MonitorHandle MonitorFromPoint(Point screen, MonitorFallback fallback) {
    return reinterpret_cast<MonitorHandle>(
        ::MonitorFromPoint(POINT{screen.x, screen.y}, static_cast<DWORD>(fallback)));
}

MonitorHandle MonitorFromWindow(WindowHandle window, MonitorFallback fallback) {
    return reinterpret_cast<MonitorHandle>(
        ::MonitorFromWindow(reinterpret_cast<HWND>(window), static_cast<DWORD>(fallback)));
}

bool ReadMonitor(MonitorHandle monitor, MonitorInfo& out) { return Read(reinterpret_cast<HMONITOR>(monitor), out); }

}  // namespace plat
