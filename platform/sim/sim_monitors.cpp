// Simulated monitors: rectangles, work areas and the lookups that choose one.
#include <algorithm>
#include <climits>

#include "platform/sim/sim_state.h"

namespace sim {
namespace {

constexpr plat::MonitorHandle kDefaultMonitor = 0x10000;

// Squared distance between two rectangles (0 when they touch or overlap);
// a point is the one-pixel rectangle at it.
long long Distance(const plat::Rect& a, const plat::Rect& b) {
    // Each axis counts the gap from the last pixel of one rectangle to the first pixel of the
    // other, since right and bottom are exclusive. For example, with a = {0,0,10,10} and the point
    // b = {15,3,16,4}, dx = max(0, 0-15, 15-9) = 6 and dy = max(0, 0-3, 3-9) = 0, so the result is
    // 36.
    const long long dx = std::max({0, a.left - (b.right - 1), b.left - (a.right - 1)});
    const long long dy = std::max({0, a.top - (b.bottom - 1), b.top - (a.bottom - 1)});
    return dx * dx + dy * dy;
}

// The intersection's area in pixels. Rectangles that only share an edge give a width or height of
// 0 and so count as 0. For example, {0,0,10,10} and {5,5,20,20} give 5 * 5 = 25.
long long Overlap(const plat::Rect& a, const plat::Rect& b) {
    const long long w = std::min(a.right, b.right) - std::max(a.left, b.left);
    const long long h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    return w > 0 && h > 0 ? w * h : 0;
}

// Picks the monitor that covers the most of `area`. Only when none covers any of it does
// `fallback` decide the result. The caller holds S().m, because MonitorsLocked reads the shared
// state.
plat::MonitorHandle Choose(const plat::Rect& area, plat::MonitorFallback fallback) {
    const std::vector<plat::MonitorInfo> monitors = MonitorsLocked();
    plat::MonitorHandle best = 0;
    long long bestOverlap = 0;
    for (const auto& m : monitors) {
        const long long o = Overlap(area, m.bounds);
        // The comparison is strict, so among monitors with equal overlap the earliest in the list
        // wins.
        if (o > bestOverlap) best = m.handle, bestOverlap = o;
    }
    if (best) return best;
    switch (fallback) {
    case plat::MonitorFallback::None: return 0;
    case plat::MonitorFallback::Primary:
        // MonitorsLocked marks the first monitor primary when none is, so this loop finds a
        // primary monitor in the list it returns.
        for (const auto& m : monitors)
            if (m.primary) return m.handle;
        return 0;
    case plat::MonitorFallback::Nearest: {
        long long bestDistance = LLONG_MAX;
        for (const auto& m : monitors) {
            const long long d = Distance(area, m.bounds);
            // The comparison is strict, so on equal distances the earliest monitor wins; the first
            // distance always beats LLONG_MAX.
            if (d < bestDistance) best = m.handle, bestDistance = d;
        }
        return best;
    }
    }
    return 0;
}

}  // namespace

std::vector<plat::MonitorInfo> MonitorsLocked() {
    // Without added monitors the default monitor's work area stops at 1040, which leaves the
    // 40-pixel task bar at the bottom.
    if (S().monitors.empty())
        return {{kDefaultMonitor, {0, 0, 1920, 1080}, {0, 0, 1920, 1040}, true, u"\\\\.\\DISPLAY1"}};
    std::vector<plat::MonitorInfo> out = S().monitors;
    // This marks only the returned copy, so the stored flags stay as they were. It covers the case
    // where the primary monitor was removed or none was ever marked.
    if (std::none_of(out.begin(), out.end(), [](const auto& m) { return m.primary; })) out.front().primary = true;
    return out;
}

plat::MonitorHandle AddMonitor(const plat::Rect& bounds, const plat::Rect& workArea, bool primary) {
    std::lock_guard<std::mutex> lock(S().m);
    SimState& s = S();
    // Clearing every stored flag first leaves at most one monitor stored as primary.
    if (primary)
        for (auto& m : s.monitors) m.primary = false;
    const plat::MonitorHandle h = s.nextMonitor++;
    const std::u16string number = [&] {
        std::u16string n;
        // The display number is the count before this add plus one, so with two monitors already
        // added the new one is DISPLAY3. Digits are taken least significant first and inserted at
        // the front: 12 gives "2", then "12".
        for (unsigned v = static_cast<unsigned>(s.monitors.size()) + 1; v; v /= 10)
            n.insert(n.begin(), static_cast<char16_t>(u'0' + v % 10));
        return n;
    }();
    s.monitors.push_back({h, bounds, workArea, primary, u"\\\\.\\DISPLAY" + number});
    // The monitor set changed, so the cursor is placed again to keep it on a monitor. The first
    // add replaces the default monitor, which can move the cursor away from (960, 540).
    PlaceCursorLocked(s.cursor);
    return h;
}

void RemoveMonitor(plat::MonitorHandle monitor) {
    std::lock_guard<std::mutex> lock(S().m);
    // An unknown handle removes nothing. Removing the last added monitor brings back the default
    // one through MonitorsLocked.
    std::erase_if(S().monitors, [&](const auto& m) { return m.handle == monitor; });
    PlaceCursorLocked(S().cursor);
}

}  // namespace sim

namespace plat {

using sim::S;

std::vector<MonitorInfo> Monitors() {
    std::lock_guard<std::mutex> lock(S().m);
    return sim::MonitorsLocked();
}

MonitorHandle MonitorFromPoint(Point screen, MonitorFallback fallback) {
    std::lock_guard<std::mutex> lock(S().m);
    // The point becomes a one-pixel rectangle, so the monitor that contains it has an overlap of
    // 1.
    return sim::Choose({screen.x, screen.y, screen.x + 1, screen.y + 1}, fallback);
}

MonitorHandle MonitorFromWindow(WindowHandle window, MonitorFallback fallback) {
    Rect r;
    // Returns 0 for a window whose rectangle cannot be read, whatever the fallback.
    if (!WindowRect(window, r)) return 0;
    // An empty rectangle overlaps nothing, so its top-left pixel is used in its place.
    if (r.Empty()) r = {r.left, r.top, r.left + 1, r.top + 1};
    std::lock_guard<std::mutex> lock(S().m);
    return sim::Choose(r, fallback);
}

bool ReadMonitor(MonitorHandle monitor, MonitorInfo& out) {
    std::lock_guard<std::mutex> lock(S().m);
    // The search runs over the monitors in effect, so the default monitor's handle is found only
    // while no monitor has been added.
    for (const auto& m : sim::MonitorsLocked())
        if (m.handle == monitor) {
            out = m;
            return true;
        }
    return false;
}

}  // namespace plat
