// The laser pointer: a glowing dot in a small layered window that follows the
// cursor, with the input shields behind it taking the clicks.
#include <atomic>

#include "devicelib/amlib.h"
#include "devicelib/presenter/geometry.h"
#include "devicelib/presenter/highlighter.h"
#include "devicelib/presenter/overlay_common.h"
#include "devicelib/presenter/overlays.h"
#include "devicelib/presenter/pictures.h"
#include "devicelib/presenter/spotlight.h"
#include "platform/guarded.h"
#include "platform/overlay.h"
#include "platform/window_system.h"

namespace presenter {
namespace {

constexpr std::uint32_t kExStyle = plat::kExStyleLayered | plat::kExStyleTopmost | plat::kExStyleToolWindow;

// Shared by the window thread and the exported calls, so every field is atomic.
struct Laser {
    std::atomic<plat::WindowHandle> window{0};
    std::atomic<bool> started{false};
    std::atomic<bool> visible{false};
    std::atomic<int> size{30};
    std::atomic<int> style{0};
};
Laser& L() {
    static Laser* l = new Laser;  // the overlays live until the process ends
    return *l;
}

void Paint(plat::Point cursor) {
    const plat::WindowHandle w = L().window.load();
    if (!w) return;
    const int s = L().size.load();
    // The picture is 6s square, placed so the cursor sits at its centre.
    plat::PresentLayered(w, LaserPicture(s, L().style.load()), LaserTopLeft(cursor, s), 6 * s, 6 * s);
}

void WindowThread() {
    RegisterOverlayClass();
    const std::u16string title = OverlayTitle(u"GLPWIN");
    const plat::WindowHandle w = plat::CreateOverlayWindow(u"Window", title.c_str(), {200, 100, 450, 350}, kExStyle);
    EnrolWindow(w);
    L().window.store(w);
    plat::HideCursorOnThisThread();
    // On each repaint request the dot is drawn at the current cursor and the window validated.
    RunOverlayLoop(w, [] {
        Paint(Cursor());
        plat::ValidateOverlayWindow(L().window.load());
    });
}

}  // namespace

plat::WindowHandle LaserWindow() { return L().window.load(); }
bool LaserVisible() { return L().visible.load(std::memory_order_relaxed); }

// Moves the window by raising it over the 6s-square rectangle centred on the cursor; the picture
// is not redrawn here.
void LaserFollow(plat::Point cursor) {
    if (!LaserVisible()) return;
    const plat::WindowHandle w = L().window.load();
    const int s = L().size.load();
    const plat::Point tl = LaserTopLeft(cursor, s);
    const plat::Rect r{tl.x, tl.y, tl.x + 6 * s, tl.y + 6 * s};
    plat::RaiseOverlayWindow(w, &r);
}

}  // namespace presenter

extern "C" {

AMLIB_API void AMLIB_CALL AM_ToggleLaserPen(int style, int /*ignored*/, int on) try {
    using namespace presenter;
    RebuildMonitorTable();
    // The first call starts the shield and the window thread and waits for the handle; if it does
    // not appear the call returns, and started stays set for later calls.
    if (!L().started.exchange(true)) {
        EnsureShield();
        StartOverlayThread(WindowThread);
        if (!WaitUntil([] { return L().window.load() != 0; }, 1)) return;
    }
    const plat::WindowHandle w = L().window.load();
    if (!w) return;
    // on == 0 hides the window and the shields; a repeated "on" while visible returns early, so
    // style and size are only read when turning on.
    if (on == 0) {
        plat::ShowOverlayWindow(w, false);
        L().visible.store(false);
        HideShields();
        return;
    }
    if (L().visible.load()) return;
    const plat::Point cursor = Cursor();
    L().style.store(style);
    L().size.store(LaserSize(MonitorRectAt(cursor).Width()));
    const MonitorTable t = CurrentMonitorTable();
    // One shield per monitor in the table, behind the laser window, to take the clicks.
    for (int i = 0; i < t.count; ++i) ShowShield(i, t.rects[i], true);
    plat::RaiseOverlayWindow(w, nullptr);
    Paint(cursor);
    plat::ShowOverlayWindow(w, true);
    L().visible.store(true);
} catch (...) {
    plat::Contained();
}

AMLIB_API int AMLIB_CALL AM_IsLaserPenOn(void) try {
    const plat::WindowHandle w = presenter::LaserWindow();
    // Answers from the system's visibility of the window, not from the visible flag.
    if (!w) return 0;
    return plat::WindowIsVisible(w) ? 1 : 0;
} catch (...) {
    return plat::Contained(0);
}

}  // extern "C"
