/*
 * Pure painters that turn overlay state into pixel buffers: the spotlight's dimmed sheet, the
 * laser dot, one snap frame, and the lasso cut of a capture. Each builds a fresh plat::Pixels from
 * the canvas primitives, or edits the given buffer in place, with no window or shared state
 * involved.
 */
#include "devicelib/presenter/pictures.h"

#include "devicelib/presenter/canvas.h"

namespace presenter {

plat::Pixels SpotlightPicture(const plat::OverlayRegion& region) {
    plat::Pixels px(region.outer.Width(), region.outer.Height(), kSpotlightDim);
    // The hole uses the region's own corner sizes, so its zero-alpha pixels match the cut-out of
    // the window region.
    FillRoundRect(px, region.hole, region.cornerWidth, region.cornerHeight, 0);
    return px;
}

plat::Pixels LaserPicture(int s, int style) {
    plat::Pixels px(6 * s + 2, 6 * s + 2, 0);
    const bool green = style == 1;
    const double base = 2.5 * s;
    FillEllipse(px, base + 2, base + 2, s - 4, s - 4, 0x28FFFFFF, Blend::Over);
    FillEllipse(px, base + 1, base + 1, s - 2, s - 2, green ? 0x24C8FFC8 : 0x24FFC8C8, Blend::Over);
    // Integer divisions: with s = 20, base is 50, d is 16 and at is 50 + 10 - 8 = 52, so the dot
    // spans 52..68 and is centred on 60, which is 3s.
    const double d = 4.0 * (s / 5), at = base + s / 2 - 2 * (s / 5);
    FillEllipse(px, at, at, d, d, green ? 0xB400FF00 : 0xB4FF0000, Blend::Over);
    StrokeEllipse(px, at, at, d, d, s / 8, 0xB4FFFFFF, Blend::Over);
    return px;
}

plat::Pixels SnapFrame(int width, int height, const SnapSelection& sel, bool selecting, plat::Point cur) {
    constexpr std::uint32_t kDim = 0xB4000000, kRed = 0xFFFF2020;
    plat::Pixels px(width, height, kClearedOverlay);
    const bool lasso = sel.mode == 0;
    // A plain click adds only four points on release, so the dimming and its cut-out appear only
    // after a real drag.
    if (!selecting && sel.path.size() > 7) {
        Fill(px, kDim);
        if (lasso)
            FillPolygon(px, sel.path, kClearedOverlay);
        else
            FillRect(px, SpannedRect(sel.start, sel.current), kClearedOverlay);
    }
    if (selecting && lasso && !sel.path.empty()) {
        // The second pass changes the pen's colour and width only: it stays
        // dashed, so red shows through its gaps.
        DrawPolyline(px, sel.path, 3, kRed, Blend::Copy, true, false);
        DrawPolyline(px, sel.path, 1, kDim, Blend::Copy, true, false);
    }
    if (selecting && !lasso && sel.path.size() > 2) {
        const plat::Rect r = SpannedRect(sel.start, sel.current);
        DrawRectOutline(px, r, 3, kRed, Blend::Copy, true);
        DrawRectOutline(px, r, 1, kDim, Blend::Copy, true);
    }
    // Crosshair arms reach 16 pixels each way; the dark 3-pixel pass lies under the thin coloured
    // one.
    const plat::Point h0{cur.x - 16, cur.y}, h1{cur.x + 16, cur.y}, v0{cur.x, cur.y - 16}, v1{cur.x, cur.y + 16};
    DrawLine(px, h0, h1, 3, 0x80000000, Blend::Copy);
    DrawLine(px, v0, v1, 3, 0x80000000, Blend::Copy);
    DrawLine(px, h0, h1, 1, 0xC8FF1919, Blend::Copy);
    DrawLine(px, v0, v1, 1, 0xC8FF1919, Blend::Copy);
    return px;
}

void CutToLasso(plat::Pixels& captured, const std::vector<plat::Point>& outline) {
    ClearOutsidePolygon(captured, outline);
}

}  // namespace presenter
