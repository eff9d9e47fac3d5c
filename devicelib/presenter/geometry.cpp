/*
 * Turns monitor rectangles, cursor positions, wheel deltas and selections into the numbers the
 * overlays use: spotlight radii and hole regions, pen and laser sizes, the magnifier lens layout,
 * snap capture areas with their DPI conversion, snap file names and a clipboard bitmap block. Only
 * MonitorRectAt asks the system anything; the rest compute from their arguments.
 * SpotlightBoundsFor gives the range that FirstSpotlightRadius, StepRadius and ClampRadius keep
 * to.
 */
#include "devicelib/presenter/geometry.h"

#include <algorithm>
#include <cstring>

namespace presenter {

MonitorTable BuildMonitorTable(const std::vector<plat::MonitorInfo>& monitors) {
    MonitorTable t;
    for (const plat::MonitorInfo& m : monitors) {
        // Monitors past kMaxOverlayMonitors are dropped in enumeration order.
        if (t.count == kMaxOverlayMonitors) break;
        t.rects[t.count++] = m.bounds;
    }
    return t;
}

plat::Rect MonitorRectAt(plat::Point screen) {
    plat::MonitorInfo info;
    if (plat::ReadMonitor(plat::MonitorFromPoint(screen, plat::MonitorFallback::Nearest), info)) return info.bounds;
    // Used when the monitor cannot be read.
    return plat::Rect{0, 0, 1920, 1080};
}

SpotlightBounds SpotlightBoundsFor(int monitorHeight) {
    SpotlightBounds b;
    // A 1080-pixel monitor gives max 432 and min 108; FirstSpotlightRadius then starts at 108 +
    // 324/4 = 189.
    b.max = static_cast<int>(monitorHeight / 2.5);
    b.min = b.max / 4;
    return b;
}

int FirstSpotlightRadius(const SpotlightBounds& b) { return b.min + (b.max - b.min) / 4; }

// std::max keeps the upper bound from falling below min, which std::clamp requires.
int ClampRadius(int radius, const SpotlightBounds& b) { return std::clamp(radius, b.min, std::max(b.min, b.max)); }

int StepRadius(int radius, std::int16_t wheelDelta, const SpotlightBounds& b) {
    // Only the sign of the delta counts; a zero delta leaves the radius and just clamps it.
    if (wheelDelta < 0) radius -= 10;
    if (wheelDelta > 0) radius += 10;
    return ClampRadius(radius, b);
}

plat::OverlayRegion SpotlightRegion(const plat::Rect& monitor, plat::Point cursor, int radius) {
    plat::OverlayRegion r;
    r.kind = plat::OverlayRegion::Kind::RectMinusRoundHole;
    r.outer = {0, 0, monitor.Width(), monitor.Height()};
    // Cursor in the window's coordinates, since the window covers the monitor from its top-left.
    const int cx = cursor.x - monitor.left, cy = cursor.y - monitor.top;
    r.hole = {cx - radius, cy - radius, cx + radius, cy + radius};
    // The corner ellipse is 1.5 times the radius: radius 100 gives 150 x 150 rounding on a
    // 200-pixel square hole.
    r.cornerWidth = r.cornerHeight = static_cast<int>(1.5 * radius);
    return r;
}

// 1920 wide gives 24; any monitor narrower than 1280 gets the floor of 16.
int HighlighterPenSize(int monitorWidth) { return std::max(16, monitorWidth / 80); }

int StepColourIndex(int index, std::int16_t wheelDelta) {
    // Wraps within 0..5, the six entries of HighlighterColour.
    if (wheelDelta < 0) index = index <= 0 ? 5 : index - 1;
    if (wheelDelta > 0) index = index >= 5 ? 0 : index + 1;
    return index;
}

std::uint32_t HighlighterColour(int index) {
    static constexpr std::uint32_t kColours[6] = {0x40FF2020, 0x4020FF20, 0x402020FF,
                                                  0x40FFFF20, 0x4020FFFF, kClearedOverlay};
    // Out-of-range indices are clamped instead of reading past the table.
    return kColours[std::clamp(index, 0, 5)];
}

int LaserSize(int monitorWidth) { return std::max(30, monitorWidth / 30); }

plat::Point LaserTopLeft(plat::Point cursor, int s) { return {cursor.x - 3 * s, cursor.y - 3 * s}; }

Lens LensFor(int monitorWidth) {
    Lens l;
    // Forced even so size / 2 is exact. A 1920 monitor gives size 384, border 3, control 384 - 6 -
    // 1 = 377 and sourceHalf 96.
    l.size = std::max(100, (monitorWidth / 5) & ~1);
    l.border = std::max(2, l.size / 100);
    l.control = l.size - 2 * l.border - 1;
    l.sourceHalf = static_cast<int>((l.size / 2) * 0.5);
    return l;
}

plat::Rect LensSource(plat::Point c, const Lens& l) {
    return {c.x - l.sourceHalf, c.y - l.sourceHalf, c.x + l.sourceHalf, c.y + l.sourceHalf};
}

plat::Point LensTopLeft(plat::Point c, const Lens& l) {
    return {c.x - l.size / 2 - l.border, c.y - l.size / 2 - l.border};
}

plat::Rect SpannedRect(plat::Point a, plat::Point b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

plat::Rect PathBounds(const std::vector<plat::Point>& path) {
    if (path.empty()) return {};
    plat::Rect r{path[0].x, path[0].y, path[0].x, path[0].y};
    for (const plat::Point& p : path) {
        r.left = std::min(r.left, p.x);
        r.top = std::min(r.top, p.y);
        r.right = std::max(r.right, p.x);
        r.bottom = std::max(r.bottom, p.y);
    }
    return r;
}

namespace {
plat::Rect Offset(plat::Rect r, int dx, int dy) { return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }
}  // namespace

plat::Rect SnapCaptureArea(const plat::Rect& window, const SnapSelection& sel) {
    // A rectangle snap is the dragged rectangle itself: the few path points it
    // collects on the way only mark that a drag happened.
    if (sel.mode == 1) {
        const plat::Rect r = SpannedRect(sel.start, sel.current);
        if (!r.Empty()) return Offset(r, window.left, window.top);
        return window;
    }
    // A lasso with fewer than 8 points, or whose bounds are empty, captures the whole window.
    if (sel.path.size() >= 8) {
        const plat::Rect r = PathBounds(sel.path);
        if (!r.Empty()) return Offset(r, window.left, window.top);
    }
    return window;
}

SnapScaling SnapScalingFor(const plat::Rect& snapMonitor, const plat::Rect& window, int firstMonitorRight, int dpiX,
                           int dpiY) {
    SnapScaling s;
    // Applies only when the snap's monitor starts right of x = 0; dpi 144 gives a factor of 1.5,
    // and a dpi of 0 gives 1.
    s.applies = snapMonitor.left > 0;
    s.sx = dpiX > 0 ? dpiX / 96.0 : 1.0;
    s.sy = dpiY > 0 ? dpiY / 96.0 : 1.0;
    s.windowLeft = window.left;
    s.firstMonitorRight = firstMonitorRight;
    return s;
}

plat::Point ScalePoint(plat::Point p, const SnapScaling& s) {
    if (!s.applies) return p;
    // Example: windowLeft 1920, firstMonitorRight 1920, sx 1.5 and x = 2220 give 300 / 1.5 + 1920
    // = 2120; y is only divided.
    return {static_cast<int>((p.x - s.windowLeft) / s.sx) + s.firstMonitorRight, static_cast<int>(p.y / s.sy)};
}

plat::Rect ScaleCaptureArea(const plat::Rect& area, const SnapScaling& s) {
    if (!s.applies) return area;
    const plat::Point tl = ScalePoint({area.left, area.top}, s);
    // Width and height shrink by the same factors, and the corner comes from ScalePoint.
    const int w = static_cast<int>(area.Width() / s.sx), h = static_cast<int>(area.Height() / s.sy);
    return {tl.x, tl.y, tl.x + w, tl.y + h};
}

std::u16string SnapFolder(const std::u16string& desktop) { return desktop + u"\\Screen Snap"; }

std::u16string SnapFileName(const std::u16string& desktop, const std::u16string& date, const std::u16string& time,
                            int n) {
    std::u16string name = SnapFolder(desktop) + u"\\screen_" + date + u"_" + time;
    if (n > 1) {
        name += u" (";
        // The digits are ASCII, so widening each char gives its char16_t form; n = 3 yields "
        // (3)".
        for (char c : std::to_string(n)) name.push_back(static_cast<char16_t>(c));
        name += u")";
    }
    return name + u".png";
}

std::vector<std::uint8_t> BuildClipboardDib(const plat::Pixels& px) {
    // kHeader is the size of the BITMAPINFOHEADER written below.
    constexpr std::size_t kHeader = 40, kSlack = 12;
    const std::size_t rowBytes = static_cast<std::size_t>(px.width) * 4;
    std::vector<std::uint8_t> dib(kHeader + rowBytes * px.height + kSlack, 0);
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) dib[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    put32(0, kHeader);
    put32(4, static_cast<std::uint32_t>(px.width));
    put32(8, static_cast<std::uint32_t>(px.height));  // positive: bottom-up
    dib[12] = 1;                                      // planes
    dib[14] = 32;                                     // bits per pixel; compression 0 is BI_RGB
    // Offset 16, the compression, stays zero; 20 holds the image size. 32-bit rows are already a
    // multiple of four bytes, so no row padding.
    put32(20, static_cast<std::uint32_t>(rowBytes * px.height));
    for (int y = 0; y < px.height; ++y) {
        // Buffer row 0 lands last in the block, as a positive height means bottom-up.
        const std::size_t row = kHeader + rowBytes * static_cast<std::size_t>(px.height - 1 - y);
        // Writing the ARGB value little-endian gives the bytes B, G, R, A.
        for (int x = 0; x < px.width; ++x) put32(row + static_cast<std::size_t>(x) * 4, px.At(x, y));
    }
    return dib;
}

}  // namespace presenter
