// Geometry of the tray program's windows, free of any window system: the
// main window's scale and hit rectangles, the popup list's sizes, placement,
// row hit-testing, fade-in and scroll animation steps. The Win32 side only
// draws and dispatches with these numbers.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace tray {

struct IntRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const IntRect&) const = default;
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

// ---- main window ----------------------------------------------------------
// The artwork is drawn for a 3000 x 1500 pixel space; everything is scaled
// by the work-area width of the monitor under the pointer / 6600.
inline constexpr int kArtworkWidth = 3000;
inline constexpr int kArtworkHeight = 1500;
inline constexpr int kLogoArtworkSide = 100;

// Work-area width / 6600, clamped to [0.1, 1.0], computed in double and
// kept in single precision.
float UiScale(int workAreaWidth);

enum HitIndex : int { kHitNone = -1, kHitHide = 0, kHitMinimise = 1, kHitFeedback = 2 };

struct MainLayout {
    float scale = 1.0f;
    int width = 0, height = 0;  // window and background bitmap
    int logoSide = 0;
    IntRect hide, minimise;     // hit rectangles 0 and 1
    float titleFontPx = 0, textFontPx = 0;
    float logoX = 0, logoY = 0;
    float titleX = 0, titleY = 0;
    float feedbackX = 0, feedbackY = 0;
    // Label boxes: left, top, width, height.
    float thumbBox[4] = {}, tiltBox[4] = {};
    float buttonInset = 0, buttonSide = 0;  // M = 40s and N = 80s
    float penWidth = 0;                     // 2s + 1
};

MainLayout ComputeMainLayout(float scale);

// Feedback link hit rectangle from the label's measured size (measured once,
// at the first paint).
IntRect FeedbackRect(float scale, float measuredWidth, float measuredHeight);

// Highlight square of button `index` (0 hide, 1 minimise) for a client width:
// left, top, side.
struct FloatSquare {
    float left = 0, top = 0, side = 0;
};
FloatSquare ButtonHighlight(const MainLayout& layout, int clientWidth, int index);

// The first of hide, minimise, feedback that holds the point; kHitNone else.
int HitTestMain(const MainLayout& layout, const IntRect& feedback, int x, int y);

// ---- popup list -----------------------------------------------------------
enum ItemKind : int { kItemNormal = 0, kItemSubList = 1, kItemSeparator = 2 };

struct ListMetrics {
    int fontSize = 48;
    int rowHeight = 72;
    int width = 700;
    int separatorHeight = 8;
    int padding = 0;  // truncate(factor x 24), added once to the list height
};

// Sizes for a show at `factor`; `width` 0 asks for truncate(factor x 600).
ListMetrics ComputeListMetrics(float factor, int width);

// The painted columns of a list at `factor`: margin F = truncate(factor x 12),
// image column G = truncate(factor x 90), text left X = truncate(factor x 20
// + G + F), image side P = truncate(G x 0.7).
struct ListColumns {
    int margin = 0, imageColumn = 0, textLeft = 0, imageSide = 0;
    bool operator==(const ListColumns&) const = default;
};
ListColumns ComputeListColumns(float factor);

// The tray menu opens at size factor 1.5 x the UI scale and width
// truncate(600 x the UI scale).
float TrayMenuFactor(float scale);
int TrayMenuWidth(float scale);

inline int RowHeightOf(int kind, const ListMetrics& m) {
    return kind == kItemSeparator ? m.separatorHeight : m.rowHeight;
}

// Placement of a list of `height` pixels requested at (x, y) in a work area:
// moved up to end at the work-area bottom (cut to whole rows when taller
// than the work area) and left so that it ends at the right edge.
IntRect PlaceList(int x, int y, int width, int height, const IntRect& workArea, const ListMetrics& m);

// Texts of 16 or more characters use the smaller (0.8) row font.
inline constexpr std::size_t kLongRowText = 16;
bool UsesSmallRowFont(std::u16string_view text);

// Row under a client point, from `firstShown` (rows start at 4 and end 4
// above the client bottom); -1 when none.
int HitTestRow(std::span<const int> rowHeights, int firstShown, int clientWidth, int clientHeight, int x, int y);

// Whether the rows from `first` on fit into the client height.
bool RowsFit(std::span<const int> rowHeights, int first, int clientHeight);

// Fade-in: one timer tick. Returns the next alpha; `again` says whether to
// tick once more (after 30 ms).
struct FadeStep {
    int alpha = 0;
    bool again = false;
};
FadeStep NextFade(int alpha, bool layered);

// Left edge of a cascaded sub-list and the side it opens to.
struct ChildPlacement {
    int x = 0;
    int side = 0;  // 0 right, 1 left
};
ChildPlacement PlaceChild(const IntRect& parentWindow, int childWidth, int groupValue, int side,
                          const IntRect& workArea);

// ---- scroll animation ---------------------------------------------------
struct ScrollState {
    int firstShown = 0;
    int target = 0;
    int offset = 0;
    bool operator==(const ScrollState&) const = default;
};

// Whether a step has anything to do.
inline bool NeedsStep(const ScrollState& s) { return s.firstShown != s.target || s.offset != 0; }

// One 10 ms step: first shown moves one row toward the target and, on
// reaching it, the offset takes over the jump so the rows glide; then the
// offset runs toward 0 by 4 (2 below 6) and never past it, so an odd offset
// settles too. Returns true when something visible changed.
bool StepScroll(ScrollState& s, std::span<const int> rowHeights);

// ---- menu texts -----------------------------------------------------------
struct MenuTexts {
    std::u16string show, quit;
};
// By the system locale name, compared exactly.
MenuTexts MenuTextsFor(std::u16string_view localeName);

// ---- command line ---------------------------------------------------------
struct StartOptions {
    bool hide = false;
    bool close = false;
};
// Every argument (the program path included) lower-cased and compared
// exactly with "/hide" and "/close".
StartOptions ParseArguments(std::span<const std::u16string> args);

}  // namespace tray
