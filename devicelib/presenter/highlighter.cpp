// The highlighter: free-hand translucent strokes over the monitor under the
// cursor. The strokes live in a backing picture; each repaint adds the latest
// segment, then shows a copy with the pen mark at the cursor.
#include "devicelib/presenter/highlighter.h"

#include <atomic>
#include <mutex>

#include "devicelib/amlib.h"
#include "devicelib/presenter/canvas.h"
#include "devicelib/presenter/geometry.h"
#include "devicelib/presenter/overlay_common.h"
#include "platform/guarded.h"
#include "platform/input.h"
#include "platform/overlay.h"
#include "platform/window_system.h"

namespace presenter {
namespace {

constexpr std::uint32_t kExStyle = plat::kExStyleLayered | plat::kExStyleTopmost | plat::kExStyleToolWindow;

struct Highlighter {
    std::atomic<plat::WindowHandle> window{0};
    std::atomic<bool> started{false};
    std::atomic<bool> visible{false};
    std::atomic<int> penSize{16};
    std::atomic<int> colour{0};
    std::atomic<bool> clear{false};
    Signal repaint;
    // Guards the stroke state and the backing picture: the input step writes
    // the points, the repaint thread and the toggle paint.
    std::mutex m;
    bool drawing = false;
    plat::Point previous, current;  // client coordinates
    plat::Rect monitor;             // where the window sits
    plat::Pixels backing;
};
Highlighter& H() {
    static Highlighter* h = new Highlighter;  // the overlays live until the process ends
    return *h;
}

void DrawCursorMark(plat::Pixels& px, plat::Point c, int pen, std::uint32_t colour) {
    const double x = c.x - pen / 2.0, y = c.y - pen / 2.0;
    FillEllipse(px, x, y, pen, pen, (colour & 0x00FFFFFF) | 0x80000000, Blend::Over);
    StrokeEllipse(px, x, y, pen, pen, pen / 10 + 4, 0xC8FFFFFF, Blend::Over);
    StrokeEllipse(px, x, y, pen, pen, pen / 10 + 2, 0xC8080808, Blend::Over);
}

// Adds the segment from the last painted point to the current one; caller
// holds the lock and the backing picture exists.
void DrawPendingLocked(Highlighter& h) {
    if (!h.drawing || h.backing.width == 0) return;
    DrawLine(h.backing, h.current, h.previous, h.penSize.load(), HighlighterColour(h.colour.load()), Blend::Copy);
    h.previous = h.current;
}

void Paint() {
    Highlighter& h = H();
    const plat::WindowHandle w = h.window.load();
    if (!w) return;
    std::lock_guard<std::mutex> lock(h.m);
    if (!h.visible.load() && !h.clear.load()) return;
    if (h.backing.width != h.monitor.Width() || h.backing.height != h.monitor.Height()) {
        h.backing = plat::Pixels(h.monitor.Width(), h.monitor.Height());
        h.clear.store(true);
    }
    if (h.clear.exchange(false)) Fill(h.backing, kClearedOverlay);
    const int pen = h.penSize.load();
    const std::uint32_t colour = HighlighterColour(h.colour.load());
    DrawPendingLocked(h);
    plat::Pixels shown = h.backing;
    plat::Point c = Cursor();
    DrawCursorMark(shown, {c.x - h.monitor.left, c.y - h.monitor.top}, pen, colour);
    // At the window's own monitor, which need not be the first one.
    plat::PresentLayered(w, shown, {h.monitor.left, h.monitor.top});
}

void WindowThread() {
    RegisterOverlayClass();
    const std::u16string title = OverlayTitle(u"HLPWIN");
    const plat::WindowHandle w = plat::CreateOverlayWindow(u"Window", title.c_str(), {0, 0, 1920, 1080}, kExStyle);
    EnrolWindow(w);
    H().window.store(w);
    plat::HideCursorOnThisThread();
    RunOverlayLoop(w, [] { H().repaint.Pulse(); });
}

void RepaintThread() {
    while (H().repaint.Wait()) {
        Paint();
        plat::ValidateOverlayWindow(H().window.load());
        plat::SleepMs(8);
    }
}

plat::Point ToClient(plat::Point screen) {
    std::lock_guard<std::mutex> lock(H().m);
    return {screen.x - H().monitor.left, screen.y - H().monitor.top};
}

}  // namespace

bool HighlighterVisible() { return H().visible.load(std::memory_order_relaxed); }

void HighlighterLeftDown(plat::Point cursor) {
    if (!HighlighterVisible()) return;
    const plat::Point p = ToClient(cursor);
    {
        std::lock_guard<std::mutex> lock(H().m);
        H().drawing = true;
        H().previous = H().current = p;
    }
    H().repaint.Pulse();
}

void HighlighterMove(plat::Point cursor) {
    if (!HighlighterVisible()) return;
    const plat::Point p = ToClient(cursor);
    {
        std::lock_guard<std::mutex> lock(H().m);
        H().current = p;
    }
    H().repaint.Pulse();
}

void HighlighterLeftUp() {
    {
        std::lock_guard<std::mutex> lock(H().m);
        // The last stretch of the stroke may not be painted yet: keep it.
        DrawPendingLocked(H());
        H().drawing = false;
    }
    H().repaint.Pulse();
}

void HighlighterWipe() {
    if (!HighlighterVisible()) return;
    H().clear.store(true);
    H().repaint.Pulse();
}

void HighlighterWheel(std::int16_t delta) {
    if (!HighlighterVisible()) return;
    H().colour.store(StepColourIndex(H().colour.load(), delta));
    H().repaint.Pulse();
}

}  // namespace presenter

extern "C" AMLIB_API void AMLIB_CALL AM_ToggleHighlight(int /*ignored*/, int forceOff) try {
    using namespace presenter;
    Highlighter& h = H();
    RebuildMonitorTable();
    if (!h.started.exchange(true)) {
        EnrolSignal(&h.repaint);
        StartOverlayThread(WindowThread);
        if (!WaitUntil([] { return H().window.load() != 0; }, 1)) return;
        StartOverlayThread(RepaintThread);
    }
    const plat::WindowHandle w = h.window.load();
    if (!w) return;
    if (h.visible.load() || forceOff == 1) {
        plat::ShowOverlayWindow(w, false);
        h.visible.store(false);
        plat::ConfineCursor(nullptr);
        return;
    }
    const plat::Rect monitor = MonitorRectAt(Cursor());
    {
        std::lock_guard<std::mutex> lock(h.m);
        h.monitor = monitor;
        h.backing = plat::Pixels();  // made again at the new size
        h.drawing = false;
    }
    h.penSize.store(HighlighterPenSize(monitor.Width()));
    plat::RaiseOverlayWindow(w, &monitor);
    h.clear.store(true);
    Paint();
    plat::ShowOverlayWindow(w, true);
    h.visible.store(true);
    plat::ConfineCursor(&monitor);
} catch (...) {
    plat::Contained();
}
