// GDI+ objects that the library's drawing helpers hand to their caller: a
// PNG decoded into a bitmap, lines and Béziers appended to a path. The
// helpers exist only in the Windows build (their operations pass GDI+ types);
// the sim has no counterpart. GDI+ must be started by the program.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/geometry.h"

namespace Gdiplus {
class Bitmap;
class GraphicsPath;
}  // namespace Gdiplus

namespace plat {

// A new bitmap decoded from PNG bytes, which the caller deletes; null when
// the bytes are empty or do not decode, or memory runs out.
Gdiplus::Bitmap* DecodePngBitmap(const std::vector<std::uint8_t>& png);

// Append one line or one cubic Bézier to the path's current figure. A
// failing call leaves its status as the path's last status.
void AppendPathLine(Gdiplus::GraphicsPath& path, Point from, Point to);
void AppendPathBezier(Gdiplus::GraphicsPath& path, Point p0, Point p1, Point p2, Point p3);

}  // namespace plat
