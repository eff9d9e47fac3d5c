// Saving a snap: capture the selection from the screen (with the overlay
// hidden for the copy), then put it on the clipboard or into a new PNG file
// in the desktop's "Screen Snap" folder.
#include "devicelib/amlib.h"
#include "devicelib/presenter/geometry.h"
#include "devicelib/presenter/pictures.h"
#include "devicelib/presenter/snap.h"
#include "platform/guarded.h"
#include "platform/monitors.h"
#include "platform/overlay.h"
#include "platform/window_system.h"

namespace presenter {
namespace {

// Two saves in the same second would share a name: the later one takes the
// next free " (n)". Creating the file only when absent reserves the name in
// one step, as saves run on threads of their own.
constexpr int kMaxNameTries = 1000;

bool SaveToNewFile(const std::u16string& desktop, const plat::Pixels& px) {
    if (desktop.empty()) return false;
    const std::u16string date = plat::LocalDateText(), time = plat::LocalTimeText();
    for (int n = 1; n <= kMaxNameTries; ++n) {
        const std::u16string name = SnapFileName(desktop, date, time, n);
        if (!plat::CreateNewFile(name)) continue;
        if (plat::SavePng(name, px)) return true;
        plat::RemoveFile(name);  // no empty snap left behind
        return false;
    }
    return false;
}

int FirstMonitorRight() {
    const std::vector<plat::MonitorInfo> all = plat::Monitors();
    return all.empty() ? 0 : all.front().bounds.right;
}

}  // namespace
}  // namespace presenter

AMLIB_API void AMLIB_CALL AM_SaveSnap(am_wstring /*ignored*/, int toClipboard) try {
    using namespace presenter;
    const SnapCopy snap = CurrentSnap();
    if (!snap.window) return;
    plat::Rect window;
    if (!plat::WindowRect(snap.window, window)) return;
    const SnapScaling scaling =
        SnapScalingFor(snap.monitor, window, FirstMonitorRight(), plat::ScreenDpiX(), plat::ScreenDpiY());
    const plat::Rect area = ScaleCaptureArea(SnapCaptureArea(window, snap.selection), scaling);
    if (area.Empty()) return;

    // The overlay must not be in its own picture.
    const bool wasVisible = plat::WindowIsVisible(snap.window);
    if (wasVisible) {
        plat::ShowOverlayWindow(snap.window, false);
        plat::WaitForScreenBehind(snap.window, area);
    }
    plat::Pixels px;
    const bool captured = plat::CaptureScreen(area, px);
    if (wasVisible) plat::ShowOverlayWindow(snap.window, true);
    if (!captured) return;

    if (snap.selection.mode == 0 && snap.selection.path.size() > 2) {
        std::vector<plat::Point> outline;
        outline.reserve(snap.selection.path.size());
        for (const plat::Point& p : snap.selection.path) {
            const plat::Point screen = ScalePoint({p.x + window.left, p.y + window.top}, scaling);
            outline.push_back({screen.x - area.left, screen.y - area.top});
        }
        CutToLasso(px, outline);
    }
    // The desktop's snap folder is made whatever the destination, so a user
    // who snaps to the clipboard finds it there too.
    const std::u16string desktop = plat::DesktopFolder();
    if (!desktop.empty()) plat::EnsureFolder(SnapFolder(desktop));
    if (toClipboard != 0)
        plat::PutDibOnClipboard(snap.window, BuildClipboardDib(px));
    else
        SaveToNewFile(desktop, px);
} catch (...) {
    plat::Contained();
}
