/*
 * Rasterises overlay pictures into a plat::Pixels ARGB buffer by testing each pixel centre (x+0.5,
 * y+0.5) against a shape, inside a bounding box rounded outward and clamped by Clip. Blended
 * writes go through Put, which drops off-canvas pixels and either copies or composites with
 * BlendOver; FillRoundRect, FillPolygon and ClearOutsidePolygon write px.At directly, so their
 * loops must already be clipped. DrawLine chooses between round-capped Capsule strokes and
 * flat-ended Dash pieces, and DrawPolyline and DrawRectOutline are built on DrawLine. The polygon
 * functions share one even-odd crossing test, InsidePolygon.
 */
#include "devicelib/presenter/canvas.h"

#include <algorithm>
#include <cmath>

namespace presenter {
namespace {

// Off-canvas coordinates are ignored here, so shape code can hand Put any pixel of its box.
void Put(plat::Pixels& px, int x, int y, std::uint32_t argb, Blend blend) {
    if (x < 0 || y < 0 || x >= px.width || y >= px.height) return;
    std::uint32_t& d = px.At(x, y);
    d = blend == Blend::Copy ? argb : BlendOver(d, argb);
}

struct Box {
    int x0, y0, x1, y1;  // inclusive pixel range, clipped
};

// Rounds the float bounds outward (floor for left/top, ceil for right/bottom) and clamps to the
// buffer: l = -2.3, r = 5.2 on a 4-wide buffer gives x0 = 0, x1 = 3. A box wholly off-canvas comes
// back with x0 > x1 or y0 > y1, so the callers' loops run zero times.
Box Clip(const plat::Pixels& px, double l, double t, double r, double b) {
    Box box{static_cast<int>(std::floor(l)), static_cast<int>(std::floor(t)), static_cast<int>(std::ceil(r)),
            static_cast<int>(std::ceil(b))};
    box.x0 = std::max(box.x0, 0);
    box.y0 = std::max(box.y0, 0);
    box.x1 = std::min(box.x1, px.width - 1);
    box.y1 = std::min(box.y1, px.height - 1);
    return box;
}

// A capsule from a to b: every pixel centre within width/2 of the segment.
void Capsule(plat::Pixels& px, double ax, double ay, double bx, double by, double width, std::uint32_t argb,
             Blend blend) {
    // Widths below 1 are treated as 1, so the radius is never under 0.5.
    const double r = std::max(width, 1.0) / 2.0;
    const Box box = Clip(px, std::min(ax, bx) - r, std::min(ay, by) - r, std::max(ax, bx) + r, std::max(ay, by) + r);
    const double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
    for (int y = box.y0; y <= box.y1; ++y) {
        for (int x = box.x0; x <= box.x1; ++x) {
            const double cx = x + 0.5, cy = y + 0.5;
            // t is the pixel centre's projection onto the segment as a fraction of its length;
            // clamping it to [0,1] makes points past either end measure to that endpoint, which
            // gives the round caps. A zero-length segment uses t = 0 and draws a disc of radius r
            // around a.
            double t = len2 > 0 ? ((cx - ax) * dx + (cy - ay) * dy) / len2 : 0.0;
            t = std::clamp(t, 0.0, 1.0);
            const double ex = cx - (ax + t * dx), ey = cy - (ay + t * dy);
            if (ex * ex + ey * ey <= r * r) Put(px, x, y, argb, blend);
        }
    }
}

// One dash from a to b with flat ends: the pixel centres within width/2 of
// the segment whose foot falls on it, the end excluded, so the gap between
// two dashes stays open as a dashed pen leaves it.
void Dash(plat::Pixels& px, double ax, double ay, double bx, double by, double width, std::uint32_t argb,
          Blend blend) {
    const double r = std::max(width, 1.0) / 2.0;
    const double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
    // A zero-length dash draws nothing, unlike Capsule, which would draw a disc.
    if (len2 <= 0) return;
    const Box box = Clip(px, std::min(ax, bx) - r, std::min(ay, by) - r, std::max(ax, bx) + r, std::max(ay, by) + r);
    for (int y = box.y0; y <= box.y1; ++y) {
        for (int x = box.x0; x <= box.x1; ++x) {
            const double cx = x + 0.5 - ax, cy = y + 0.5 - ay;
            const double t = (cx * dx + cy * dy) / len2;
            const double across = cx * dy - cy * dx;  // distance times the length
            // across divided by sqrt(len2) is the perpendicular distance, so comparing across
            // squared with r squared times len2 avoids a square root. t < 1 leaves pixels whose
            // foot is exactly at the far end to the gap.
            if (t >= 0.0 && t < 1.0 && across * across <= r * r * len2) Put(px, x, y, argb, blend);
        }
    }
}

}  // namespace

// Straight-alpha source-over: output alpha is sa + da(1 - sa), and each channel is the
// alpha-weighted mix divided by that alpha. Example: 0x80FF0000 over 0xFF0000FF gives sa =
// 128/255, oa = 1, red 128, blue 127, result 0xFF80007F.
std::uint32_t BlendOver(std::uint32_t dst, std::uint32_t src) {
    const double sa = (src >> 24) / 255.0, da = (dst >> 24) / 255.0;
    const double oa = sa + da * (1.0 - sa);
    // Both pixels fully transparent: returns 0 rather than dividing by zero.
    if (oa <= 0.0) return 0;
    auto channel = [&](int shift) {
        const double s = (src >> shift) & 0xFF, d = (dst >> shift) & 0xFF;
        return static_cast<std::uint32_t>(std::lround((s * sa + d * da * (1.0 - sa)) / oa)) & 0xFF;
    };
    return (static_cast<std::uint32_t>(std::lround(oa * 255.0)) << 24) | (channel(16) << 16) | (channel(8) << 8) |
           channel(0);
}

void Fill(plat::Pixels& px, std::uint32_t argb) { std::fill(px.argb.begin(), px.argb.end(), argb); }

// Right and bottom are exclusive here, unlike Box; clamping both ends keeps the loops inside the
// buffer.
void FillRect(plat::Pixels& px, const plat::Rect& r, std::uint32_t argb, Blend blend) {
    const int x0 = std::max(r.left, 0), y0 = std::max(r.top, 0);
    const int x1 = std::min(r.right, px.width), y1 = std::min(r.bottom, px.height);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) Put(px, x, y, argb, blend);
}

void DrawLine(plat::Pixels& px, plat::Point a, plat::Point b, double width, std::uint32_t argb, Blend blend,
              bool dashed) {
    if (!dashed) {
        Capsule(px, a.x, a.y, b.x, b.y, width, argb, blend);
        return;
    }
    const double dx = b.x - a.x, dy = b.y - a.y, len = std::sqrt(dx * dx + dy * dy);
    // The pattern scales with the pen, 3w on and 1w off. Example: width 2 on a 20-pixel segment
    // gives dashes over [0,6], [8,14] and [16,20], the last cut short by len.
    const double w = std::max(width, 1.0), on = 3 * w, period = 4 * w;
    if (len <= 0) return;
    for (double s = 0; s < len; s += period) {
        const double e = std::min(s + on, len);
        // Each dash's ends are found by interpolating along a to b at distances s and e.
        Dash(px, a.x + dx * s / len, a.y + dy * s / len, a.x + dx * e / len, a.y + dy * e / len, width, argb, blend);
    }
}

void DrawPolyline(plat::Pixels& px, const std::vector<plat::Point>& pts, double width, std::uint32_t argb,
                  Blend blend, bool dashed, bool closed) {
    // Consecutive segments share an endpoint; fewer than two points draw nothing.
    for (std::size_t i = 1; i < pts.size(); ++i) DrawLine(px, pts[i - 1], pts[i], width, argb, blend, dashed);
    // Closing needs more than two points, since with two it would redraw the one segment.
    if (closed && pts.size() > 2) DrawLine(px, pts.back(), pts.front(), width, argb, blend, dashed);
}

void DrawRectOutline(plat::Pixels& px, const plat::Rect& r, double width, std::uint32_t argb, Blend blend,
                     bool dashed) {
    // The corners sit on right and bottom themselves, so the outline is centred on those edges.
    const std::vector<plat::Point> corners = {
        {r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}};
    DrawPolyline(px, corners, width, argb, blend, dashed, true);
}

void FillRoundRect(plat::Pixels& px, const plat::Rect& r, int cornerW, int cornerH, std::uint32_t argb) {
    // No Blend parameter: argb is always copied. rx and ry are half the corner ellipse, capped at
    // half the rectangle's sides.
    const double rx = std::min(cornerW, r.Width()) / 2.0, ry = std::min(cornerH, r.Height()) / 2.0;
    const int x0 = std::max(r.left, 0), y0 = std::max(r.top, 0);
    const int x1 = std::min(r.right, px.width), y1 = std::min(r.bottom, px.height);
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const double cx = x + 0.5, cy = y + 0.5;
            // Distance into the nearest corner's ellipse, if the pixel is in a corner box.
            const double ex = cx < r.left + rx ? r.left + rx - cx : (cx > r.right - rx ? cx - (r.right - rx) : 0);
            const double ey = cy < r.top + ry ? r.top + ry - cy : (cy > r.bottom - ry ? cy - (r.bottom - ry) : 0);
            // A pixel is skipped only when it lies in a corner box and outside that corner's
            // ellipse; zero corner sizes give square corners.
            if (ex > 0 && ey > 0 && rx > 0 && ry > 0 && (ex / rx) * (ex / rx) + (ey / ry) * (ey / ry) > 1.0) continue;
            px.At(x, y) = argb;
        }
    }
}

void FillEllipse(plat::Pixels& px, double x, double y, double w, double h, std::uint32_t argb, Blend blend) {
    if (w <= 0 || h <= 0) return;
    const double cx = x + w / 2, cy = y + h / 2, rx = w / 2, ry = h / 2;
    const Box box = Clip(px, x, y, x + w, y + h);
    for (int py = box.y0; py <= box.y1; ++py) {
        for (int pxl = box.x0; pxl <= box.x1; ++pxl) {
            // Pixel centres are normalised by the radii, so the test against the unit circle fits
            // the ellipse inscribed in the box.
            const double ex = (pxl + 0.5 - cx) / rx, ey = (py + 0.5 - cy) / ry;
            if (ex * ex + ey * ey <= 1.0) Put(px, pxl, py, argb, blend);
        }
    }
}

void StrokeEllipse(plat::Pixels& px, double x, double y, double w, double h, double width, std::uint32_t argb,
                   Blend blend) {
    if (w <= 0 || h <= 0) return;
    const double half = std::max(width, 1.0) / 2;
    const double cx = x + w / 2, cy = y + h / 2;
    // The ring lies between an outer ellipse grown by half the stroke and an inner one shrunk by
    // it; when the stroke is wider than the ellipse the inner radii are not positive and the whole
    // outer ellipse is filled.
    const double orx = w / 2 + half, ory = h / 2 + half, irx = w / 2 - half, iry = h / 2 - half;
    const Box box = Clip(px, cx - orx, cy - ory, cx + orx, cy + ory);
    for (int py = box.y0; py <= box.y1; ++py) {
        for (int pxl = box.x0; pxl <= box.x1; ++pxl) {
            const double dx = pxl + 0.5 - cx, dy = py + 0.5 - cy;
            const double outer = (dx / orx) * (dx / orx) + (dy / ory) * (dy / ory);
            const bool insideInner = irx > 0 && iry > 0 && (dx / irx) * (dx / irx) + (dy / iry) * (dy / iry) < 1.0;
            if (outer <= 1.0 && !insideInner) Put(px, pxl, py, argb, blend);
        }
    }
}

bool InsidePolygon(const std::vector<plat::Point>& poly, double x, double y) {
    bool inside = false;
    const std::size_t n = poly.size();
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const double yi = poly[i].y, yj = poly[j].y, xi = poly[i].x, xj = poly[j].x;
        // Even-odd rule: a ray going right from (x, y) flips inside at each edge it crosses. The
        // straddle test ensures yi differs from yj before the division, and its half-open form
        // counts a vertex lying on the ray once.
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
    }
    return inside;
}

namespace {
// The pixels the outline can cover; only those need the crossing test.
Box PolygonBox(const plat::Pixels& px, const std::vector<plat::Point>& poly) {
    // Reads poly[0], so the outline must be non-empty; both callers require three points first.
    int l = poly[0].x, t = poly[0].y, r = l, b = t;
    for (const plat::Point& p : poly) {
        l = std::min(l, p.x), t = std::min(t, p.y), r = std::max(r, p.x), b = std::max(b, p.y);
    }
    return Clip(px, l, t, r, b);
}
}  // namespace

void FillPolygon(plat::Pixels& px, const std::vector<plat::Point>& poly, std::uint32_t argb) {
    // Fewer than three points enclose no area.
    if (poly.size() < 3) return;
    const Box box = PolygonBox(px, poly);
    for (int y = box.y0; y <= box.y1; ++y)
        for (int x = box.x0; x <= box.x1; ++x)
            if (InsidePolygon(poly, x + 0.5, y + 0.5)) px.At(x, y) = argb;
}

void ClearOutsidePolygon(plat::Pixels& px, const std::vector<plat::Point>& poly) {
    if (poly.size() < 3) {
        // No area to keep, so the whole buffer becomes transparent.
        Fill(px, 0);
        return;
    }
    const Box box = PolygonBox(px, poly);
    for (int y = 0; y < px.height; ++y)
        for (int x = 0; x < px.width; ++x) {
            // Pixels outside the outline's bounding box are cleared without the crossing test.
            const bool maybe = x >= box.x0 && x <= box.x1 && y >= box.y0 && y <= box.y1;
            if (!maybe || !InsidePolygon(poly, x + 0.5, y + 0.5)) px.At(x, y) = 0;
        }
}

}  // namespace presenter
