// The magnifier: a round layered host window with the system's magnifier
// control inside, kept on the cursor by a follow thread. Without the system's
// magnification library the lens stays unavailable.
#include <atomic>

#include "devicelib/amlib.h"
#include "devicelib/presenter/geometry.h"
#include "devicelib/presenter/magnifier.h"
#include "devicelib/presenter/overlay_common.h"
#include "platform/guarded.h"
#include "platform/overlay.h"
#include "platform/window_system.h"

namespace presenter {
namespace {

// Differs from kShieldExStyle only by kExStyleTransparent.
constexpr std::uint32_t kExStyle =
    plat::kExStyleLayered | plat::kExStyleTopmost | plat::kExStyleTransparent | plat::kExStyleToolWindow;
constexpr std::uint32_t kRim = 0xFA808080;
// While the lens is shown the follow thread also refreshes the magnified
// picture at this pace; while hidden it sleeps until shown.
constexpr std::uint32_t kRefreshMs = 30;

// Shared by the toggle export, the window thread and the follow thread. The window thread stores
// host, then either control or unavailable, and the first toggle polls those two to learn how
// creation ended. Because of started, only the first toggle launches threads.
struct Magnifier {
    std::atomic<bool> started{false};
    std::atomic<plat::WindowHandle> host{0};
    std::atomic<plat::WindowHandle> control{0};
    std::atomic<bool> unavailable{false};
    std::atomic<bool> visible{false};
    Lens lens;  // written once before the threads that read it start
    Signal follow;
};
Magnifier& Mg() {
    static Magnifier* m = new Magnifier;  // the overlays live until the process ends
    return *m;
}

// The picture is one pixel larger each way than the host created at l.size.
void PaintHost(plat::Point cursor) {
    const Lens& l = Mg().lens;
    plat::PresentLayered(Mg().host.load(), plat::Pixels(l.size + 1, l.size + 1, kRim), LensTopLeft(cursor, l));
}

void WindowThread() {
    Magnifier& m = Mg();
    // A local copy: lens is complete before this thread starts and is never written again.
    const Lens l = m.lens;
    RegisterOverlayClass();
    const std::u16string title = OverlayTitle(u"LPWIN");
    const plat::WindowHandle host =
        plat::CreateOverlayWindow(u"Window", title.c_str(), {0, 0, l.size, l.size}, kExStyle);
    m.host.store(host);
    plat::OverlayRegion round;
    round.kind = plat::OverlayRegion::Kind::RoundRect;
    round.outer = {0, 0, l.size, l.size};
    round.cornerWidth = round.cornerHeight = l.size / 2;
    plat::SetOverlayRegion(host, round);
    // The control square is inset by the border on each side, e.g. border 10 and control 180 give
    // {10, 10, 190, 190}.
    const plat::Rect control{l.border, l.border, l.border + l.control, l.border + l.control};
    const plat::WindowHandle c = plat::CreateMagnifierControl(host, control, l.size / 2 - l.border);
    // On failure the host is neither enrolled nor served, and the toggle never starts the follow
    // thread.
    if (!c) {
        m.unavailable.store(true);
        return;
    }
    EnrolWindow(host);
    // Control is stored after host, so a toggle that sees a non-zero control also finds host set.
    m.control.store(c);
    RunOverlayLoop(host, [] {
        PaintHost(Cursor());
        plat::ValidateOverlayWindow(Mg().host.load());
    });
}

// While shown, waits at most kRefreshMs so the picture refreshes even without a pulse; while
// hidden, blocks until pulsed. Ends once the signal is stopped.
void FollowThread() {
    Magnifier& m = Mg();
    for (;;) {
        const bool shown = m.visible.load();
        if (!(shown ? m.follow.WaitFor(kRefreshMs) : m.follow.Wait())) return;
        // A time-out or a late pulse can still arrive after the toggle hid the lens.
        if (!m.visible.load()) continue;
        const plat::Point c = Cursor();
        plat::RaiseOverlayWindow(m.host.load(), nullptr);
        plat::SetMagnifierSource(m.control.load(), LensSource(c, m.lens));
        PaintHost(c);
    }
}

}  // namespace

bool MagnifierVisible() { return Mg().visible.load(std::memory_order_relaxed); }
void MagnifierFollow() {
    // Moves made while hidden never wake the follow thread.
    if (MagnifierVisible()) Mg().follow.Pulse();
}
bool MagnifierUnavailable() { return Mg().unavailable.load(); }

}  // namespace presenter

// The first call fixes the lens from the width of the monitor under the cursor and waits, polling
// every 2 ms, until the window thread has finished. Every call hides a shown lens and always hides
// when forceOff is 1; otherwise it shows the lens.
extern "C" AMLIB_API void AMLIB_CALL AM_ToggleMag(int forceOff) try {
    using namespace presenter;
    Magnifier& m = Mg();
    if (!m.started.exchange(true)) {
        m.lens = LensFor(MonitorRectAt(Cursor()).Width());
        EnrolSignal(&m.follow);
        StartOverlayThread(WindowThread);
        // If the overlays end first, started stays true, so later toggles never retry; they return
        // at the next check with control still 0.
        if (!WaitUntil([] { return Mg().control.load() != 0 || Mg().unavailable.load(); }, 2)) return;
        if (!m.unavailable.load()) StartOverlayThread(FollowThread);
    }
    if (m.unavailable.load() || !m.control.load()) return;
    const plat::WindowHandle host = m.host.load();
    if (m.visible.load() || forceOff == 1) {
        plat::ShowOverlayWindow(host, false);
        m.visible.store(false);
        return;
    }
    const plat::Point c = Cursor();
    // Source and rim are set before the host is shown, so the first visible frame already sits at
    // the cursor.
    plat::SetMagnifierSource(m.control.load(), LensSource(c, m.lens));
    PaintHost(c);
    plat::ShowOverlayWindow(host, true);
    m.visible.store(true);
    // Switches the follow thread from its blocking wait to the timed refresh.
    m.follow.Pulse();
} catch (...) {
    plat::Contained();
}
