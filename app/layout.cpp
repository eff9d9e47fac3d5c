/*
 * Turns the UI scale into pixel geometry and runs single animation ticks, keeping no state between
 * calls. UiScale feeds ComputeMainLayout, TrayMenuFactor and TrayMenuWidth. Their layouts and
 * metrics then go into the hit-test and placement helpers. NextFade and StepScroll each advance
 * caller-held state by exactly one tick.
 */
#include "app/layout.h"

#include <algorithm>
#include <cstdlib>

namespace tray {

float UiScale(int workAreaWidth) {
    // A 1920-pixel work area gives 0.2909. Widths from 6600 up clamp to 1.0, and those below 660
    // clamp to 0.1.
    double s = workAreaWidth / 6600.0;
    if (s < 0.1) s = 0.1;
    if (s > 1.0) s = 1.0;
    return static_cast<float>(s);
}

namespace {
// Coordinates are worked out in single precision and truncated toward zero,
// which is what puts the buttons on exact pixels at every scale.
int Trunc(float v) { return static_cast<int>(v); }
}  // namespace

MainLayout ComputeMainLayout(float s) {
    MainLayout l;
    l.scale = s;
    l.width = Trunc(kArtworkWidth * s);
    l.height = Trunc(kArtworkHeight * s);
    l.logoSide = Trunc(kLogoArtworkSide * s);
    const float m = 40.0f * s;
    const float n = 80.0f * s;
    const float w = static_cast<float>(l.width);
    // Hide is inset by m from the top and right with side n, and minimise sits one n + m slot
    // further left. At s = 1: hide is {2880, 40, 2960, 120} and minimise is {2760, 40, 2840, 120}.
    l.hide = {Trunc(w - m - n), Trunc(m), Trunc(w - m), Trunc(m + n)};
    l.minimise = {Trunc(w - 2 * m - 2 * n), Trunc(m), Trunc(w - 2 * m - n), Trunc(m + n)};
    l.buttonInset = m;
    l.buttonSide = n;
    l.penWidth = 2.0f * s + 1.0f;
    l.titleFontPx = 88.0f * s;
    l.textFontPx = 0.8f * l.titleFontPx;
    l.logoX = l.logoY = 30.0f * s;
    l.titleX = 160.0f * s;
    l.titleY = 30.0f * s;
    l.feedbackX = 2384.0f * s;
    l.feedbackY = 1378.0f * s;
    const float boxTop = 195.0f * s, boxW = 1220.0f * s, boxH = 150.0f * s;
    l.thumbBox[0] = 158.0f * s;
    l.tiltBox[0] = 1631.0f * s;
    l.thumbBox[1] = l.tiltBox[1] = boxTop;
    l.thumbBox[2] = l.tiltBox[2] = boxW;
    l.thumbBox[3] = l.tiltBox[3] = boxH;
    return l;
}

IntRect FeedbackRect(float s, float measuredWidth, float measuredHeight) {
    // Same origin as feedbackX and feedbackY in ComputeMainLayout, so both places change together.
    const float x = 2384.0f * s, y = 1378.0f * s;
    return {Trunc(x), Trunc(y), Trunc(x + measuredWidth), Trunc(y + measuredHeight)};
}

FloatSquare ButtonHighlight(const MainLayout& l, int clientWidth, int index) {
    const float m = l.buttonInset, n = l.buttonSide;
    // The square reaches m/2 beyond the button on each side, and each index steps left by n + m.
    // At s = 1, width 3000, index 0, this gives left 2860, top 20, side 120.
    return {clientWidth - m - m / 2 - n - index * (n + m), m / 2, n + m};
}

int HitTestMain(const MainLayout& l, const IntRect& feedback, int x, int y) {
    // Hide is tested first, so it wins where rectangles overlap.
    if (l.hide.Contains(x, y)) return kHitHide;
    if (l.minimise.Contains(x, y)) return kHitMinimise;
    if (feedback.Contains(x, y)) return kHitFeedback;
    return kHitNone;
}

ListMetrics ComputeListMetrics(float factor, int width) {
    ListMetrics m;
    m.fontSize = Trunc(factor * 40);
    m.rowHeight = Trunc(factor * 100);
    m.width = width != 0 ? width : Trunc(factor * 600);
    m.separatorHeight = Trunc(factor * 24);
    m.padding = Trunc(factor * 24);
    return m;
}

// Each product is truncated as it stands, in the precision of its type.
ListColumns ComputeListColumns(float factor) {
    ListColumns c;
    c.margin = static_cast<int>(factor * 12);
    c.imageColumn = static_cast<int>(factor * 90);
    // The sum stays in float until the cast. At factor 1.5: F 18, G 135, X = 30 + 135 + 18 = 183,
    // and P = truncate(94.5) = 94.
    c.textLeft = static_cast<int>(factor * 20 + c.imageColumn + c.margin);
    c.imageSide = static_cast<int>(c.imageColumn * 0.7);
    return c;
}

float TrayMenuFactor(float scale) { return 1.5f * scale; }

int TrayMenuWidth(float scale) { return static_cast<int>(600 * scale); }

IntRect PlaceList(int x, int y, int width, int height, const IntRect& wa, const ListMetrics& m) {
    if (y + height > wa.bottom) {
        const int d = wa.Height();
        // Cut to whole rows; a zero row height (a vanishing factor) has no
        // rows to cut to.
        if (height > d + 1 && m.rowHeight > 0) height = d - ((d - m.padding + 1) % m.rowHeight) + 1;
        y = wa.bottom - height;
    }
    // After the shift the list's right edge is wa.right + 1.
    if (x + width > wa.right) x = wa.right - width + 1;
    return {x, y, x + width, y + height};
}

bool UsesSmallRowFont(std::u16string_view text) { return text.size() >= kLongRowText; }

int HitTestRow(std::span<const int> heights, int firstShown, int clientWidth, int clientHeight, int x, int y) {
    int top = 4;
    // A negative firstShown counts as 0, and the first shown row starts at top 4.
    for (int i = std::max(firstShown, 0); i < static_cast<int>(heights.size()); ++i) {
        if (top > clientHeight - 4) break;
        // The row is clipped at clientHeight - 4, so a partly shown last row still takes hits.
        const IntRect row{4, top, clientWidth - 8, std::min(top + heights[i], clientHeight - 4)};
        if (row.Contains(x, y)) return i;
        top += heights[i];
    }
    return -1;
}

bool RowsFit(std::span<const int> heights, int first, int clientHeight) {
    int bottom = 4;
    // The 4 is the same top margin HitTestRow starts from.
    for (int i = std::max(first, 0); i < static_cast<int>(heights.size()); ++i) bottom += heights[i];
    return bottom <= clientHeight;
}

FadeStep NextFade(int alpha, bool layered) {
    if (alpha >= 255) return {alpha, false};
    // With layering the alpha goes 0, 90, 180, 255 across three ticks. Without layering the first
    // tick shows fully.
    if (layered && alpha + 90 < 256) return {alpha + 90, true};
    return {255, false};
}

ChildPlacement PlaceChild(const IntRect& p, int childWidth, int groupValue, int side, const IntRect& wa) {
    // By default the child opens right, overlapping the parent by 11 pixels. A nonzero groupValue
    // with side 1 opens it left instead.
    ChildPlacement c{p.right - 11, side};
    if (groupValue != 0 && side == 1) c.x = p.left - childWidth + 11;
    // The side flips at most once, and the flipped side is not checked against the work area.
    if (c.side == 0) {
        if (c.x + childWidth > wa.right) {
            c.side = 1;
            c.x = p.left - childWidth + 11;
        }
    } else if (c.x < wa.left) {
        c.side = 0;
        c.x = p.right - 11;
    }
    return c;
}

bool StepScroll(ScrollState& s, std::span<const int> heights) {
    // Rows outside the span count as height 0.
    auto heightOf = [&](int row) {
        return row >= 0 && row < static_cast<int>(heights.size()) ? heights[row] : 0;
    };
    if (s.firstShown < s.target) {
        ++s.firstShown;
        if (s.firstShown == s.target) {
            // On arrival with no offset, the offset becomes that row's height, so rows glide into
            // place. An offset left from the opposite direction has its sign turned.
            if (s.offset == 0) s.offset = heightOf(s.firstShown);
            else if (s.offset < 0) s.offset = -s.offset;
        }
        return true;
    }
    if (s.firstShown > s.target) {
        --s.firstShown;
        if (s.firstShown == s.target) {
            if (s.offset == 0) s.offset = -heightOf(s.firstShown);
            else if (s.offset > 0) s.offset = -s.offset;
        }
        return true;
    }
    if (s.offset == 0) return false;
    // Example: offset 7 goes to 3, then 1, then 0.
    const int step = std::abs(s.offset) >= 6 ? 4 : 2;
    if (std::abs(s.offset) <= step) s.offset = 0;  // lands on 0 instead of swinging round it
    else s.offset += s.offset > 0 ? -step : step;
    return true;
}

MenuTexts MenuTextsFor(std::u16string_view locale) {
    // Any other name, other Chinese ones included, gets English.
    if (locale == u"zh-TW") return {u"開啟程式", u"結束程式"};
    if (locale == u"zh-CN") return {u"开启程式", u"结束程式"};
    return {u"Show", u"Quit"};
}

StartOptions ParseArguments(std::span<const std::u16string> args) {
    StartOptions o;
    // Each argument is copied so it can be lower-cased in place. Flags are only ever set, so
    // repeats are harmless.
    for (std::u16string a : args) {
        // Only A-Z change case, as the C runtime's lower-casing does.
        for (char16_t& c : a)
            if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
        if (a == u"/hide") o.hide = true;
        if (a == u"/close") o.close = true;
    }
    return o;
}

}  // namespace tray
