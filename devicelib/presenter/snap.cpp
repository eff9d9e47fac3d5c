// The screen-snap overlay: covers the monitor under the cursor, lets the user
// drag a lasso or a rectangle, dims what lies outside, and hands the
// selection to the save (clipboard on release, PNG file on a right click).
#include "devicelib/presenter/snap.h"

#include <atomic>
#include <mutex>

#include "devicelib/amlib.h"
#include "devicelib/presenter/overlay_common.h"
#include "devicelib/presenter/pictures.h"
#include "platform/guarded.h"
#include "platform/input.h"
#include "platform/overlay.h"
#include "platform/window_system.h"

namespace presenter {
namespace {

constexpr std::uint32_t kExStyle = plat::kExStyleLayered | plat::kExStyleTopmost | plat::kExStyleToolWindow;
constexpr std::size_t kRectanglePathPoints = 10;

struct Snap {
    std::atomic<plat::WindowHandle> window{0};
    std::atomic<bool> started{false};
    std::atomic<bool> visible{false};
    Signal repaint;
    // Guards the selection: the input step writes it, the painter and the
    // saves read it.
    std::mutex m;
    bool selecting = false;
    SnapSelection sel;
    plat::Rect monitor;
};
Snap& Sn() {
    static Snap* s = new Snap;  // the overlays live until the process ends
    return *s;
}

// A segment of the outline, as a path's line adds its two ends.
void AddSegment(std::vector<plat::Point>& path, plat::Point a, plat::Point b) {
    path.push_back(a);
    path.push_back(b);
}

void Paint(bool force) {
    Snap& s = Sn();
    const plat::WindowHandle w = s.window.load();
    if (!w || (!s.visible.load() && !force)) return;
    plat::Pixels frame;
    plat::Rect monitor;
    {
        std::lock_guard<std::mutex> lock(s.m);
        monitor = s.monitor;
        const plat::Point c = Cursor();
        frame = SnapFrame(monitor.Width(), monitor.Height(), s.sel, s.selecting,
                          {c.x - monitor.left, c.y - monitor.top});
    }
    plat::PresentLayered(w, frame, {monitor.left, monitor.top});
}

void WindowThread() {
    RegisterOverlayClass();
    const std::u16string title = OverlayTitle(u"DHLPWIN");
    const plat::WindowHandle w = plat::CreateOverlayWindow(u"Window", title.c_str(), {0, 0, 1920, 1080}, kExStyle);
    EnrolWindow(w);
    Sn().window.store(w);
    plat::HideCursorOnThisThread();
    RunOverlayLoop(w, [] { Sn().repaint.Pulse(); });
}

void RepaintThread() {
    while (Sn().repaint.Wait()) {
        Paint(false);
        plat::ValidateOverlayWindow(Sn().window.load());
        plat::SleepMs(12);
    }
}

plat::Point ToClient(plat::Point screen) {
    return {screen.x - Sn().monitor.left, screen.y - Sn().monitor.top};
}

void StartSave(int toClipboard) {
    plat::RunDetached([toClipboard] { AM_SaveSnap(am_wstring(), toClipboard); });
}

}  // namespace

bool SnapVisible() { return Sn().visible.load(std::memory_order_relaxed); }

SnapCopy CurrentSnap() {
    std::lock_guard<std::mutex> lock(Sn().m);
    return {Sn().window.load(), Sn().sel, Sn().monitor};
}

void SnapLeftDown(plat::Point cursor) {
    if (!SnapVisible()) return;
    {
        std::lock_guard<std::mutex> lock(Sn().m);
        const plat::Point p = ToClient(cursor);
        Sn().sel.start = Sn().sel.current = p;
        Sn().sel.path.clear();
        Sn().selecting = true;
    }
    Sn().repaint.Pulse();
}

void SnapMove(plat::Point cursor) {
    if (!SnapVisible()) return;
    {
        std::lock_guard<std::mutex> lock(Sn().m);
        const plat::Point p = ToClient(cursor);
        SnapSelection& sel = Sn().sel;
        if (Sn().selecting) {
            if (p == sel.current) return;
            // A rectangle needs only a few points to count as dragged.
            if (sel.mode == 0 || sel.path.size() < kRectanglePathPoints) AddSegment(sel.path, sel.current, p);
            sel.current = p;
        }
    }
    Sn().repaint.Pulse();
}

void SnapLeftUp(plat::Point cursor) {
    if (!SnapVisible()) return;
    {
        std::lock_guard<std::mutex> lock(Sn().m);
        // A release whose press came before the overlay was shown selects nothing.
        if (!Sn().selecting) return;
        Sn().selecting = false;
        SnapSelection& sel = Sn().sel;
        const plat::Point p = ToClient(cursor);
        AddSegment(sel.path, sel.current, p);
        AddSegment(sel.path, p, sel.start);
        if (sel.mode != 0) sel.current = p;
    }
    plat::RunDetached([] {
        plat::SleepMs(50);
        Sn().repaint.Pulse();
    });
    StartSave(1);
}

void SnapRightUp() {
    if (SnapVisible()) StartSave(0);
}

}  // namespace presenter

extern "C" AMLIB_API void AMLIB_CALL AM_ToggleSnap(int mode, int forceOff) try {
    using namespace presenter;
    Snap& s = Sn();
    RebuildMonitorTable();
    if (!s.started.exchange(true)) {
        EnrolSignal(&s.repaint);
        StartOverlayThread(WindowThread);
        if (!WaitUntil([] { return Sn().window.load() != 0; }, 1)) return;
        StartOverlayThread(RepaintThread);
    }
    const plat::WindowHandle w = s.window.load();
    if (!w) return;
    if (s.visible.load() || forceOff == 1) {
        plat::ShowOverlayWindow(w, false);
        s.visible.store(false);
        plat::ConfineCursor(nullptr);
        return;
    }
    const plat::Rect monitor = MonitorRectAt(Cursor());
    SetMonitorSlot0(monitor);
    {
        std::lock_guard<std::mutex> lock(s.m);
        s.sel.mode = mode != 0 ? 1 : 0;
        s.monitor = monitor;
        s.sel.path.clear();
        s.selecting = false;
    }
    plat::RaiseOverlayWindow(w, &monitor);
    Paint(true);
    plat::ShowOverlayWindow(w, true);
    s.visible.store(true);
    plat::ConfineCursor(&monitor);
} catch (...) {
    plat::Contained();
}
