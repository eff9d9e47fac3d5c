// The spotlight: the screen dimmed except a rounded square hole around the
// cursor. Each monitor slot has a click-through dimmed window whose region
// leaves out the hole, and below it an input-shield window painted at alpha 1
// that takes the clicks (unless the spotlight lets them through).
#include "devicelib/presenter/spotlight.h"

#include <atomic>

#include "devicelib/amlib.h"
#include "devicelib/core/input_state.h"
#include "devicelib/presenter/geometry.h"
#include "devicelib/presenter/overlay_common.h"
#include "devicelib/presenter/pictures.h"
#include "platform/guarded.h"
#include "platform/input.h"
#include "platform/overlay.h"
#include "platform/window_system.h"

namespace presenter {
namespace {

constexpr std::uint32_t kSpotlightExStyle =
    plat::kExStyleLayered | plat::kExStyleTopmost | plat::kExStyleTransparent | plat::kExStyleToolWindow;
constexpr std::uint32_t kShieldExStyle = plat::kExStyleLayered | plat::kExStyleTopmost | plat::kExStyleToolWindow;
// Every window is created at this size; the monitor rect passed when it is raised and presented
// decides where it ends up.
constexpr plat::Rect kCreatedRect{0, 0, 1920, 1080};

// Windows and shields are indexed by monitor slot and published by their own window threads.
// Radius and its bounds are written by the toggle and the wheel and read by the follow thread.
struct Spotlight {
    std::atomic<plat::WindowHandle> windows[kMaxOverlayMonitors] = {};
    std::atomic<plat::WindowHandle> shields[kMaxOverlayMonitors] = {};
    std::atomic<bool> started{false};
    std::atomic<bool> shieldStarted{false};
    std::atomic<bool> visible{false};
    std::atomic<int> radius{0};
    std::atomic<int> minRadius{0};
    std::atomic<int> maxRadius{0};
    Signal follow;
};
Spotlight& Spot() {
    static Spotlight* s = new Spotlight;  // the overlays live until the process ends
    return *s;
}

// Sets the window's region and its picture for the hole at the cursor.
bool PlaceHole(int slot, const plat::Rect& monitor, plat::Point cursor) {
    const plat::WindowHandle w = Spot().windows[slot].load();
    if (!w) return false;
    // The region is derived from the current radius on every call, so a wheel step shows at the
    // next placement.
    const plat::OverlayRegion region = SpotlightRegion(monitor, cursor, Spot().radius.load());
    // A failed region change leaves the picture untouched and tells the caller not to raise the
    // window.
    if (!plat::SetOverlayRegion(w, region)) return false;
    plat::PresentLayered(w, SpotlightPicture(region), {monitor.left, monitor.top});
    return true;
}

void PaintDimmed(int slot) {
    const MonitorTable t = CurrentMonitorTable();
    // Slots at or beyond the table's count are skipped.
    if (slot < t.count) PlaceHole(slot, t.rects[slot], Cursor());
}

void PaintShield(int slot) {
    const plat::WindowHandle w = Spot().shields[slot].load();
    plat::Rect r;
    if (!w || !plat::WindowRect(w, r)) return;
    plat::PresentLayered(w, plat::Pixels(r.Width(), r.Height(), kClearedOverlay), {r.left, r.top});
}

// One thread creates the dimmed window for every slot, so a single loop serves them all. Only slot
// 0's window is enrolled, so its quit message ends the loop for every slot.
void SpotlightWindowThread() {
    RegisterOverlayClass();
    const std::u16string title = OverlayTitle(u"WLPWIN");
    for (int i = 0; i < kMaxOverlayMonitors; ++i)
        Spot().windows[i].store(plat::CreateOverlayWindow(u"Window", title.c_str(), kCreatedRect, kSpotlightExStyle));
    const plat::WindowHandle first = Spot().windows[0].load();
    EnrolWindow(first);
    RunOverlayLoop(first, [] {
        for (int i = 0; i < kMaxOverlayMonitors; ++i) {
            PaintDimmed(i);
            plat::ValidateOverlayWindow(Spot().windows[i].load());
        }
    });
}

void ShieldWindowThread() {
    RegisterOverlayClass();
    const std::u16string title = OverlayTitle(u"ALPWIN");
    plat::WindowHandle made[kMaxOverlayMonitors] = {};
    for (auto& w : made) w = plat::CreateOverlayWindow(u"Window", title.c_str(), kCreatedRect, kShieldExStyle);
    const plat::WindowHandle first = made[0];
    EnrolWindow(first);
    plat::HideCursorOnThisThread();
    // From here raw mouse input reaches the library through the shield
    // window; its procedure is the library's, so decoding goes on unchanged.
    // Registered before the windows are published: whoever waits for them
    // can rely on the input arriving.
    const plat::RawInputUsage mouse{1, 2, plat::kRawInputSink};
    // Raw input is registered to the first shield only.
    plat::RegisterRawInput(&mouse, 1, first);
    // Published only now, after registration.
    for (int i = 0; i < kMaxOverlayMonitors; ++i) Spot().shields[i].store(made[i]);
    RunOverlayLoop(first, [] {
        for (int i = 0; i < kMaxOverlayMonitors; ++i) {
            PaintShield(i);
            plat::ValidateOverlayWindow(Spot().shields[i].load());
        }
    });
}

void FollowThread() {
    // Each wake-up re-places the hole on every monitor in the table at the current cursor. The 10
    // ms sleep bounds the pass rate, and pulses sent during it stay latched, so the last move is
    // still drawn.
    while (Spot().follow.Wait()) {
        const MonitorTable t = CurrentMonitorTable();
        const plat::Point c = Cursor();
        for (int i = 0; i < t.count; ++i) {
            const plat::WindowHandle w = Spot().windows[i].load();
            // Visibility is checked for each slot, so a Hide in mid-pass stops further raises.
            if (!w || !Spot().visible.load()) continue;
            if (PlaceHole(i, t.rects[i], c)) plat::RaiseOverlayWindow(w, nullptr);
        }
        plat::SleepMs(10);
    }
}

// True only when every slot has a window, including slots the current table does not use.
bool SpotlightWindowsExist() {
    for (auto& w : Spot().windows)
        if (!w.load()) return false;
    return true;
}

// Runs once per process. The radius is seeded from the first toggle's bounds, and the follow
// signal is enrolled before the threads start; if the overlays are already ending, the follow
// thread started below finds its signal stopped and exits.
void LazyStart(const SpotlightBounds& b) {
    if (Spot().started.exchange(true)) return;
    EnrolSignal(&Spot().follow);
    Spot().radius.store(FirstSpotlightRadius(b));
    StartOverlayThread(SpotlightWindowThread);
    EnsureShield();
    // The first toggle shows the windows, so it waits until they exist.
    WaitUntil(SpotlightWindowsExist, 1);
    StartOverlayThread(FollowThread);
}

void Show(int passClicks, plat::Point cursor, const SpotlightBounds& b) {
    Spot().minRadius.store(b.min);
    Spot().maxRadius.store(b.max);
    // The kept radius passes through ClampRadius with this monitor's bounds, and the result is
    // stored so the wheel steps from it.
    const int radius = ClampRadius(Spot().radius.load(), b);
    Spot().radius.store(radius);
    const MonitorTable t = CurrentMonitorTable();
    for (int i = 0; i < t.count; ++i) {
        const plat::WindowHandle w = Spot().windows[i].load();
        const plat::WindowHandle shield = Spot().shields[i].load();
        // For each slot: raise onto its monitor, place the hole, slip the shield behind the dimmed
        // window, show both. With passClicks non-zero, the shield just shown is hidden again.
        plat::RaiseOverlayWindow(w, &t.rects[i]);
        PlaceHole(i, t.rects[i], cursor);
        ShowShield(i, t.rects[i], true);
        plat::ShowOverlayWindow(w, true);
        if (passClicks != 0) plat::ShowOverlayWindow(shield, false);
    }
    Spot().visible.store(true);
    amlib::Input().spotlightHoldsWheel.store(1, std::memory_order_relaxed);
    // Once more with the windows shown: a system that shapes a layered
    // window by its pixels may take the shape only from a mapped window.
    Spot().follow.Pulse();
}

void Hide() {
    // Every slot is hidden, whatever the table's count.
    for (auto& w : Spot().windows) plat::ShowOverlayWindow(w.load(), false);
    HideShields();
    Spot().visible.store(false);
    amlib::Input().spotlightHoldsWheel.store(0, std::memory_order_relaxed);
}

}  // namespace

bool SpotlightVisible() { return Spot().visible.load(std::memory_order_relaxed); }
// slot must be below kMaxOverlayMonitors.
plat::WindowHandle SpotlightWindow(int slot) { return Spot().windows[slot].load(); }
plat::WindowHandle ShieldWindow(int slot) { return Spot().shields[slot].load(); }

// The shield thread starts once, but every call waits until the shields of slots 0 and 1 exist, or
// until the overlays are ending.
void EnsureShield() {
    if (!Spot().shieldStarted.exchange(true)) StartOverlayThread(ShieldWindowThread);
    WaitUntil([] { return Spot().shields[0].load() && Spot().shields[1].load(); }, 1);
}

void ShowShield(int slot, const plat::Rect& monitor, bool behindSpotlight) {
    const plat::WindowHandle shield = Spot().shields[slot].load();
    if (!shield) return;
    const plat::WindowHandle spot = Spot().windows[slot].load();
    // When there is a dimmed window, the shield goes directly behind it; otherwise the shield
    // itself is raised onto the monitor.
    if (behindSpotlight && spot)
        plat::PlaceOverlayBehind(shield, spot, monitor);
    else
        plat::RaiseOverlayWindow(shield, &monitor);
    PaintShield(slot);
    plat::ShowOverlayWindow(shield, true);
}

void HideShields() {
    for (auto& w : Spot().shields) plat::ShowOverlayWindow(w.load(), false);
}

void SpotlightFollow() {
    if (SpotlightVisible()) Spot().follow.Pulse();
}

// Ignored while hidden. The new radius is stepped within the bounds stored by the last Show, and
// the pulse makes the follow thread redraw the hole.
void SpotlightWheel(std::int16_t delta) {
    if (!SpotlightVisible()) return;
    const SpotlightBounds b{Spot().minRadius.load(), Spot().maxRadius.load()};
    Spot().radius.store(StepRadius(Spot().radius.load(), delta, b));
    Spot().follow.Pulse();
}

}  // namespace presenter

extern "C" {

// Bounds come from the height of the monitor under the cursor, and the monitor table is rebuilt on
// every toggle. The spotlight shows only when hidden and forceOff is not 1; otherwise it hides.
AMLIB_API void AMLIB_CALL AM_ToggleSpotLight(int passClicks, int forceOff) try {
    using namespace presenter;
    const plat::Point cursor = Cursor();
    const SpotlightBounds b = SpotlightBoundsFor(MonitorRectAt(cursor).Height());
    RebuildMonitorTable();
    LazyStart(b);
    if (!SpotlightVisible() && forceOff != 1)
        Show(passClicks, cursor, b);
    else
        Hide();
} catch (...) {
    plat::Contained();
}

AMLIB_API int AMLIB_CALL AM_IsSpotLightOn(void) try {
    const plat::WindowHandle w = presenter::SpotlightWindow(0);
    // Reports whether the platform sees slot 0's window as visible, not the visible flag; the
    // result is 0 before the window exists.
    return w && plat::WindowIsVisible(w) ? 1 : 0;
} catch (...) {
    return plat::Contained(0);
}

}  // extern "C"
