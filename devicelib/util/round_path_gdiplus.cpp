// AM_MISC_CreateRoundPath: the portable outline appended to a GDI+ path (the
// Windows build's only: it passes a GDI+ type).
#include "devicelib/amlib.h"
#include "devicelib/util/round_path.h"
#include "platform/gdiplus.h"
#include "platform/guarded.h"

AMLIB_API void AMLIB_CALL AM_MISC_CreateRoundPath(Gdiplus::GraphicsPath& path, int x, int y, int width, int height,
                                                  int corner, int type) try {
    for (const amlib::OutlineSegment& s : amlib::RoundRectOutline(x, y, width, height, corner, type)) {
        const auto& p = s.points;
        // A failing call leaves its status as the path's last status; the
        // remaining segments are still appended.
        if (s.kind == amlib::OutlineSegment::kLine)
            plat::AppendPathLine(path, {p[0].x, p[0].y}, {p[1].x, p[1].y});
        else
            plat::AppendPathBezier(path, {p[0].x, p[0].y}, {p[1].x, p[1].y}, {p[2].x, p[2].y}, {p[3].x, p[3].y});
    }
} catch (...) {
    plat::Contained();
}
