// The main window's scale and geometry, the start options and menu texts.
#include <gtest/gtest.h>

#include <vector>

#include "app/layout.h"

namespace tray {
namespace {

// One row per work-area width: the expected scale, window size, both button rectangles, logo side,
// title size and feedback origin.
struct ScaleCase {
    int workAreaWidth;
    float scale;
    int width, height;
    IntRect hide, minimise;
    int logoSide;
    IntRect feedbackOrigin;  // left and top only
    float titleFontPx;
};

TEST(MainLayout, ScalesFromTheWorkAreaWidth) {
    // The rows expect the scale to be the width over 6600, held between 0.1 and 1.0: 1920/6600 =
    // 0.290909, while 640 and 0 rise to 0.1 and 7680 stays at 1.0. At that scale 3000 × 0.290909 =
    // 872.7 gives width 872, and the hide button's left edge 2880 × s = 837.8 becomes 837, with
    // the truncated side 23 added to reach 860.
    const std::vector<ScaleCase> cases = {
        {1920, 0.290909f, 872, 436, {837, 11, 860, 34}, {802, 11, 825, 34}, 29, {693, 400}, 25.6f},
        {640, 0.1f, 300, 150, {288, 4, 296, 12}, {276, 4, 284, 12}, 10, {238, 137}, 8.8f},  // raised to 0.1
        {7680, 1.0f, 3000, 1500, {2880, 40, 2960, 120}, {2760, 40, 2840, 120}, 100, {2384, 1378}, 88.0f},
        {6600, 1.0f, 3000, 1500, {2880, 40, 2960, 120}, {2760, 40, 2840, 120}, 100, {2384, 1378}, 88.0f},
        {0, 0.1f, 300, 150, {288, 4, 296, 12}, {276, 4, 284, 12}, 10, {238, 137}, 8.8f},
    };
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(c.workAreaWidth);
        const float s = UiScale(c.workAreaWidth);
        EXPECT_FLOAT_EQ(s, c.scale);
        const MainLayout l = ComputeMainLayout(s);
        EXPECT_EQ(l.width, c.width);
        EXPECT_EQ(l.height, c.height);
        EXPECT_EQ(l.hide, c.hide);
        EXPECT_EQ(l.minimise, c.minimise);
        EXPECT_EQ(l.logoSide, c.logoSide);
        EXPECT_NEAR(l.titleFontPx, c.titleFontPx, 0.01f);
        // FeedbackRect gets a measured text size of 100.5 by 20.7; only its origin is checked
        // here.
        const IntRect fb = FeedbackRect(s, 100.5f, 20.7f);
        EXPECT_EQ(fb.left, c.feedbackOrigin.left);
        EXPECT_EQ(fb.top, c.feedbackOrigin.top);
    }
}

// Truncating the origin first would give 793.5 and 420.7, so 793 and 420; the unrounded sums
// 794.03 and 421.57 give the expected 794 and 421.
TEST(MainLayout, FeedbackRectTruncatesItsMeasuredEdges) {
    const float s = UiScale(1920);
    // 2384s = 693.53, 1378s = 400.87: the measured size adds to the unrounded origin.
    EXPECT_EQ(FeedbackRect(s, 100.5f, 20.7f), (IntRect{693, 400, 794, 421}));
}

// Rectangles hold their left and top edges but not their right and bottom: 859,33 is on hide but
// 860,20 and 850,34 are not, 830,20 lies in the gap between the buttons, and x 794 is past the
// feedback box.
TEST(MainLayout, HitTestTakesButtonsFirstAndExcludesFarEdges) {
    const MainLayout l = ComputeMainLayout(UiScale(1920));
    const IntRect feedback{693, 400, 794, 421};
    struct Case {
        int x, y, hit;
    };
    const std::vector<Case> cases = {
        {837, 11, kHitHide},     {859, 33, kHitHide},     {860, 20, kHitNone}, {850, 34, kHitNone},
        {802, 11, kHitMinimise}, {824, 33, kHitMinimise}, {830, 20, kHitNone}, {700, 410, kHitFeedback},
        {794, 410, kHitNone},    {10, 10, kHitNone},
    };
    for (const Case& c : cases) EXPECT_EQ(HitTestMain(l, feedback, c.x, c.y), c.hit) << c.x << "," << c.y;
}

// At scale 1 the window is 3000 wide; index 0 is hide at 2880,40 and index 1 is minimise at 2760,
// each square starting 20 pixels up and left of its button.
TEST(MainLayout, HighlightSquareCentresOnTheButton) {
    const MainLayout l = ComputeMainLayout(1.0f);
    // The 120-pixel square around each 80-pixel button, 20 pixels out on each side.
    const FloatSquare hide = ButtonHighlight(l, 3000, 0);
    EXPECT_FLOAT_EQ(hide.left, 2860.0f);
    EXPECT_FLOAT_EQ(hide.top, 20.0f);
    EXPECT_FLOAT_EQ(hide.side, 120.0f);
    EXPECT_FLOAT_EQ(ButtonHighlight(l, 3000, 1).left, 2740.0f);
    EXPECT_FLOAT_EQ(hide.left + 20, static_cast<float>(l.hide.left));
}

// Only the whole argument "/hide" or "/close" counts, in any letter case; a missing slash, a dash,
// extra letters or a trailing space do not.
TEST(StartOptions, ArgumentsMatchExactlyInAnyCase) {
    struct Case {
        std::vector<std::u16string> args;
        bool hide, close;
    };
    const std::vector<Case> cases = {
        {{u"trellisk.exe"}, false, false},
        {{u"trellisk.exe", u"/hide"}, true, false},
        {{u"trellisk.exe", u"/HiDe"}, true, false},
        {{u"trellisk.exe", u"/HIDE"}, true, false},
        {{u"trellisk.exe", u"hide"}, false, false},
        {{u"trellisk.exe", u"-hide"}, false, false},
        {{u"trellisk.exe", u"/hidex"}, false, false},
        {{u"trellisk.exe", u"/hide "}, false, false},
        {{u"trellisk.exe", u"/hide", u"/CLOSE"}, true, true},
        {{u"/close"}, false, true},  // the program path is compared too
    };
    for (const Case& c : cases) {
        const StartOptions o = ParseArguments(c.args);
        EXPECT_EQ(o.hide, c.hide) << std::string(c.args.back().begin(), c.args.back().end());
        EXPECT_EQ(o.close, c.close) << std::string(c.args.back().begin(), c.args.back().end());
    }
}

// Locale names match exactly and case-sensitively: only "zh-TW" and "zh-CN" get Chinese texts,
// while "zh-HK", lower-case "zh-tw" and the empty locale get English.
TEST(MenuTexts, FollowTheSystemLocaleExactly) {
    struct Case {
        std::u16string locale, show, quit;
    };
    const std::vector<Case> cases = {
        {u"zh-TW", u"開啟程式", u"結束程式"}, {u"zh-CN", u"开启程式", u"结束程式"},
        {u"zh-HK", u"Show", u"Quit"},        {u"zh-tw", u"Show", u"Quit"},
        {u"en-US", u"Show", u"Quit"},        {u"", u"Show", u"Quit"},
    };
    for (const Case& c : cases) {
        const MenuTexts t = MenuTextsFor(c.locale);
        EXPECT_EQ(t.show, c.show);
        EXPECT_EQ(t.quit, c.quit);
    }
}

}  // namespace
}  // namespace tray
