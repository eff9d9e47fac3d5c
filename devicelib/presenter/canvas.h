// A small rasteriser for the overlays' pictures: fills, round-capped lines,
// discs, rings and polygons on a plat::Pixels buffer. The windows code hands
// the finished buffer to the screen; tests read it pixel by pixel.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/geometry.h"
#include "platform/overlay.h"

namespace presenter {

enum class Blend { Copy, Over };

void Fill(plat::Pixels& px, std::uint32_t argb);
void FillRect(plat::Pixels& px, const plat::Rect& r, std::uint32_t argb, Blend blend = Blend::Copy);
// A line of `width` pixels, centred on the segment, with round ends. Dashed
// lines draw 3 widths on, 1 width off, from the start of the segment, each
// dash with flat ends (as a dashed pen draws them, so the gaps show).
void DrawLine(plat::Pixels& px, plat::Point a, plat::Point b, double width, std::uint32_t argb, Blend blend,
              bool dashed = false);
// Each segment of the outline; `closed` joins the last point to the first.
void DrawPolyline(plat::Pixels& px, const std::vector<plat::Point>& points, double width, std::uint32_t argb,
                  Blend blend, bool dashed, bool closed);
void DrawRectOutline(plat::Pixels& px, const plat::Rect& r, double width, std::uint32_t argb, Blend blend,
                     bool dashed);
// A rectangle whose corners are rounded by an ellipse of cornerW x cornerH,
// as the system's round-rectangle regions are (source copy).
void FillRoundRect(plat::Pixels& px, const plat::Rect& r, int cornerW, int cornerH, std::uint32_t argb);
// Ellipse inside the box (x, y, w, h).
void FillEllipse(plat::Pixels& px, double x, double y, double w, double h, std::uint32_t argb, Blend blend);
void StrokeEllipse(plat::Pixels& px, double x, double y, double w, double h, double width, std::uint32_t argb,
                   Blend blend);
// Pixels whose centre lies inside the outline (alternate rule).
bool InsidePolygon(const std::vector<plat::Point>& poly, double x, double y);
void FillPolygon(plat::Pixels& px, const std::vector<plat::Point>& poly, std::uint32_t argb);
// Everything outside the outline becomes 0 (transparent black).
void ClearOutsidePolygon(plat::Pixels& px, const std::vector<plat::Point>& poly);
// Straight-alpha source-over of one pixel.
std::uint32_t BlendOver(std::uint32_t dst, std::uint32_t src);

}  // namespace presenter
