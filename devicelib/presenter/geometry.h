// Sizes and shapes of the presenter overlays, worked out from the monitor and
// the cursor. Pure functions: the windows code only applies them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/geometry.h"
#include "platform/monitors.h"
#include "platform/overlay.h"

namespace presenter {

// ---- monitor table ----
// The overlays cover at most two monitors, the first two the system enumerates.
constexpr int kMaxOverlayMonitors = 2;
struct MonitorTable {
    int count = 0;
    plat::Rect rects[kMaxOverlayMonitors];
};
MonitorTable BuildMonitorTable(const std::vector<plat::MonitorInfo>& monitors);
// The rectangle of the monitor that holds the point (nearest one otherwise).
plat::Rect MonitorRectAt(plat::Point screen);

// ---- spotlight ----
struct SpotlightBounds {
    int min = 0;
    int max = 0;
};
SpotlightBounds SpotlightBoundsFor(int monitorHeight);
int FirstSpotlightRadius(const SpotlightBounds& b);
int ClampRadius(int radius, const SpotlightBounds& b);
// One wheel report: 10 pixels per report, the sign from the delta.
int StepRadius(int radius, std::int16_t wheelDelta, const SpotlightBounds& b);
// The monitor-sized window minus a rounded square hole around the cursor,
// in the window's coordinates.
plat::OverlayRegion SpotlightRegion(const plat::Rect& monitor, plat::Point cursor, int radius);
constexpr std::uint32_t kSpotlightDim = 0xB4000000;

// ---- highlighter ----
int HighlighterPenSize(int monitorWidth);
int StepColourIndex(int index, std::int16_t wheelDelta);
std::uint32_t HighlighterColour(int index);
constexpr std::uint32_t kClearedOverlay = 0x01000000;  // alpha 1: invisible, still takes clicks

// ---- laser pointer ----
int LaserSize(int monitorWidth);
// The window's top-left for the cursor: the dot sits at the picture's centre.
plat::Point LaserTopLeft(plat::Point cursor, int s);

// ---- magnifier ----
struct Lens {
    int size = 0;         // L: side of the host window
    int border = 0;       // b: the rim around the control
    int control = 0;      // side of the magnifier control
    int sourceHalf = 0;   // d: half the side of the magnified screen square
};
Lens LensFor(int monitorWidth);
plat::Rect LensSource(plat::Point cursor, const Lens& lens);
plat::Point LensTopLeft(plat::Point cursor, const Lens& lens);

// ---- screen snap ----
struct SnapSelection {
    int mode = 0;  // 0 lasso, 1 rectangle
    plat::Point start;
    plat::Point current;
    std::vector<plat::Point> path;  // lasso outline, client coordinates
};
// The rectangle spanned by two points (right and bottom exclusive).
plat::Rect SpannedRect(plat::Point a, plat::Point b);
plat::Rect PathBounds(const std::vector<plat::Point>& path);
// What a save captures, in screen coordinates before any scaling.
plat::Rect SnapCaptureArea(const plat::Rect& window, const SnapSelection& sel);
// Converts for a monitor right of the first one on a scaled desktop: the
// capture works in unscaled pixels there. Identity when `applies` is false.
struct SnapScaling {
    bool applies = false;
    double sx = 1.0;
    double sy = 1.0;
    int windowLeft = 0;
    int firstMonitorRight = 0;
};
SnapScaling SnapScalingFor(const plat::Rect& snapMonitor, const plat::Rect& window, int firstMonitorRight, int dpiX,
                           int dpiY);
plat::Rect ScaleCaptureArea(const plat::Rect& area, const SnapScaling& s);
plat::Point ScalePoint(plat::Point p, const SnapScaling& s);
// "<desktop>\Screen Snap\screen_<date>_<time>.png", with " (n)" before the
// extension for n > 1.
std::u16string SnapFolder(const std::u16string& desktop);
std::u16string SnapFileName(const std::u16string& desktop, const std::u16string& date, const std::u16string& time,
                            int n);
// The CF_DIB block: a 40-byte header, bottom-up 32-bit rows, 12 zero bytes after.
std::vector<std::uint8_t> BuildClipboardDib(const plat::Pixels& pixels);

}  // namespace presenter
