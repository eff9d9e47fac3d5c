#include "devicelib/util/round_path.h"

namespace amlib {
namespace {

// Integer sums that wrap instead of overflowing (the sanitizers would trap on
// a hostile width, and the result must stay the same on every build).
int Add(int a, int b) { return static_cast<int>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b)); }
int Sub(int a, int b) { return static_cast<int>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b)); }

class OutlineBuilder {
public:
    explicit OutlineBuilder(bool withCorners) : corners_(withCorners) {}

    void Line(OutlinePoint a, OutlinePoint b) {
        OutlineSegment s;
        s.kind = OutlineSegment::kLine;
        s.pointCount = 2;
        s.points = {a, b, {}, {}};
        out_.push_back(s);
    }
    void Corner(OutlinePoint a, OutlinePoint b, OutlinePoint c, OutlinePoint d) {
        if (!corners_) return;
        OutlineSegment s;
        s.kind = OutlineSegment::kBezier;
        s.pointCount = 4;
        s.points = {a, b, c, d};
        out_.push_back(s);
    }
    std::vector<OutlineSegment> Take() { return std::move(out_); }

private:
    bool corners_;
    std::vector<OutlineSegment> out_;
};

}  // namespace

std::vector<OutlineSegment> RoundRectOutline(int x, int y, int width, int height, int corner, int type) {
    const int r = Add(x, width);
    const int b = Add(y, height);
    const int c = corner;
    const int h = corner >> 1;  // arithmetic shift, as in the drawing code

    OutlineBuilder o(c > 0);
    // Each corner runs from c before the corner along one edge to c after it
    // along the other, with control points h from the corner.
    auto topRight = [&] { o.Corner({Sub(r, c), y}, {Sub(r, h), y}, {r, Add(y, h)}, {r, Add(y, c)}); };
    auto bottomRight = [&] { o.Corner({r, Sub(b, c)}, {r, Sub(b, h)}, {Sub(r, h), b}, {Sub(r, c), b}); };
    auto bottomLeft = [&] { o.Corner({Add(x, c), b}, {Add(x, h), b}, {x, Sub(b, h)}, {x, Sub(b, c)}); };
    auto topLeft = [&] { o.Corner({x, Add(y, c)}, {x, Add(y, h)}, {Add(x, h), y}, {Add(x, c), y}); };

    switch (type) {
        case 1:  // square top, round bottom
            o.Line({x, y}, {r, y});
            o.Line({r, y}, {r, Sub(b, c)});
            bottomRight();
            o.Line({Sub(r, c), b}, {Add(x, c), b});
            bottomLeft();
            o.Line({x, Sub(b, c)}, {x, y});
            break;
        case 2:  // round top, square bottom
            o.Line({Add(x, c), y}, {Sub(r, c), y});
            topRight();
            o.Line({r, Add(y, c)}, {r, b});
            o.Line({r, b}, {x, b});
            o.Line({x, b}, {x, Add(y, c)});
            topLeft();
            break;
        default:
            o.Line({Add(x, c), y}, {Sub(r, c), y});
            topRight();
            o.Line({r, Add(y, c)}, {r, Sub(b, c)});
            bottomRight();
            o.Line({Sub(r, c), b}, {Add(x, c), b});
            bottomLeft();
            o.Line({x, Sub(b, c)}, {x, Add(y, c)});
            topLeft();
            break;
    }
    return o.Take();
}

}  // namespace amlib
