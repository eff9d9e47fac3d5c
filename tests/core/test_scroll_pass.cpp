// The scroll pass on the simulated desktop: for each rule, the windows it
// needs and the exact messages posted (window, message, wParam, lParam).
#include <gtest/gtest.h>

#include <functional>

#include "devicelib/amlib.h"
#include "devicelib/core/library_state.h"
#include "devicelib/core/scroll_pass.h"
#include "tests/core/scroll_desk.h"

using namespace scrolltest;

namespace {

// Message numbers of the horizontal scroll, mouse move, vertical wheel and horizontal wheel
// messages; the expected rows below are written with these.
constexpr std::uint32_t kHScroll = 0x0114, kMouseMove = 0x0200, kWheel = 0x020A, kHWheel = 0x020E;
// Step signs as the tests pass them: R is one step right and L one step left. Pair reads only
// whether the value is below zero.
constexpr int R = 1, L = -1;

// Builds the two horizontal-scroll messages one step posts to a window. The first has wParam 0 for
// a left step or 1 for a right one, and the second has wParam 8 to end the scroll. bar names the
// window Desk puts into lParam, and "" stands for lParam 0.
std::vector<Expected> Pair(const std::string& window, int direction, const std::string& bar) {
    return {{window, kHScroll, direction < 0 ? 0u : 1u, bar}, {window, kHScroll, 8, bar}};
}
// Joins two expectation lists in order, so drags or a wheel message written first must come before
// the pair in the posted log.
std::vector<Expected> operator+(std::vector<Expected> a, const std::vector<Expected>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
// Packs a point into an lParam with x in the low 16 bits and y above it, so Xy(600, 500) is 600 +
// 500 * 65536.
std::intptr_t Xy(int x, int y) { return x | (y << 16); }

// One table row: a name for the failure trace, the class the foreground frame reports, the step's
// sign, a builder for the desk, and the messages that step must post, given by window name.
struct PassCase {
    const char* what;
    std::u16string foregroundClass;
    int direction;
    std::function<void(Desk&)> build;
    std::vector<Expected> expected;
};

// The cursor rests at (700, 600), over the frame (100,100)-(900,700) unless a
// child covers that point. Children are 400 x 300 at the frame's corner unless placed.
const plat::Rect kLowerRight{400, 300, 800, 600};  // screen (500,400)-(900,700)

// ExpectStep runs each row with its builder, sign and foreground class. The what text names the
// rule a row exercises and is printed by SCOPED_TRACE when the row fails.
const PassCase kCases[] = {
    {"focus without a scroll bar gets the pair with lParam 0", u"AppFrame", R,
     [](Desk& d) { d.Frame("app", u"AppFrame"), d.Child("edit", "app", u"Edit"), d.Focus("edit"); },
     Pair("edit", R, "")},
    {"the same to the left", u"AppFrame", L,
     [](Desk& d) { d.Frame("app", u"AppFrame"), d.Child("edit", "app", u"Edit"), d.Focus("edit"); },
     Pair("edit", L, "")},
    {"a horizontal bar inside the focus: its parent, the focus, gets the pair", u"AppFrame", R,
     [](Desk& d) {
         // The canvas sits at the frame's corner, screen (100,100)-(500,400), so the cursor at
         // (700,600) is over the frame and not the canvas. Only the focus decides the target here.
         d.Frame("app", u"AppFrame"), d.Child("canvas", "app", u"Canvas");
         // The box {0,280,400,300} is a 20-pixel strip along the bottom of the 400 x 300 canvas,
         // which makes the bar a child of the focus window.
         d.Child("bar", "canvas", u"ScrollBar", {0, 280, 400, 300}), d.Focus("canvas");
     },
     Pair("canvas", R, "bar")},
    {"a vertical scroll bar is not taken", u"AppFrame", R,
     [](Desk& d) {
         d.Frame("app", u"AppFrame"), d.Child("canvas", "app", u"Canvas");
         // The bar is placed as before, but its vertical style flag makes the pass skip it, so the
         // pair carries lParam 0.
         d.Child("bar", "canvas", u"ScrollBar", {380, 0, 400, 300}, kVisibleChild | plat::kStyleScrollBarVertical);
         d.Focus("canvas");
     },
     Pair("canvas", R, "")},
    {"a bar beside the focus: the bar's parent gets the pair", u"AppFrame", R,
     [](Desk& d) {
         d.Frame("app", u"AppFrame"), d.Child("edit", "app", u"Edit");
         // This bar is a child of the frame and a sibling of the focused edit, so the frame gets
         // the pair with the bar's handle in lParam.
         d.Child("bar", "app", u"ScrollBar", {0, 580, 800, 600}), d.Focus("edit");
     },
     Pair("app", R, "bar")},
    {"only hidden bars: the last one is taken", u"AppFrame", R,
     [](Desk& d) {
         d.Frame("app", u"AppFrame"), d.Child("edit", "app", u"Edit");
         // Both hidden bars have an empty box. With no visible bar found, the last one met, h2, is
         // reported.
         d.Child("h1", "app", u"ScrollBar", {}, kHiddenChild), d.Child("h2", "app", u"ScrollBar", {}, kHiddenChild);
         d.Focus("edit");
     },
     Pair("app", R, "h2")},
    {"a visible bar ends the walk", u"AppFrame", R,
     [](Desk& d) {
         d.Frame("app", u"AppFrame"), d.Child("edit", "app", u"Edit");
         // The visible bar v, placed between two hidden ones, stops the search, so h3 after it is
         // never reached.
         d.Child("h1", "app", u"ScrollBar", {}, kHiddenChild), d.Child("v", "app", u"ScrollBar", {0, 580, 800, 600});
         d.Child("h3", "app", u"ScrollBar", {}, kHiddenChild), d.Focus("edit");
     },
     Pair("app", R, "v")},
    {"TScrollBar is a scroll bar", u"AppFrame", R,
     [](Desk& d) {
         d.Frame("app", u"AppFrame"), d.Child("edit", "app", u"Edit");
         // Same layout as the sibling-bar row; only the class name differs, showing this class is
         // recognised as a bar too.
         d.Child("bar", "app", u"TScrollBar", {0, 580, 800, 600}), d.Focus("edit");
     },
     Pair("app", R, "bar")},
    {"class names compare with case: scrollbar is not one", u"AppFrame", R,
     [](Desk& d) {
         d.Frame("app", u"AppFrame"), d.Child("edit", "app", u"Edit");
         // The lower-case class does not match, so no bar is found and the focus keeps the pair
         // with lParam 0.
         d.Child("bar", "app", u"scrollbar", {0, 580, 800, 600}), d.Focus("edit");
     },
     Pair("edit", R, "")},
    // A target whose class begins with PGL gets two drags: they show which window the target is.
    {"NUIScrollbar: its parent is the target", u"AppFrame", R,
     [](Desk& d) {
         // The bar's parent has a PGL class and becomes the target. Its drags are in its client
         // coordinates: the cursor (700,600) minus its origin (100,100) gives (600,500), then 10
         // pixels right gives (610,500).
         d.Frame("app", u"AppFrame"), d.Child("grid", "app", u"Grid"), d.Child("pane", "app", u"PGLPane");
         d.Child("bar", "pane", u"NUIScrollbar", {0, 280, 400, 300}), d.Focus("grid");
     },
     std::vector<Expected>{{"pane", kMouseMove, 0x10, "", Xy(600, 500)}, {"pane", kMouseMove, 0x10, "", Xy(610, 500)}} +
         Pair("pane", R, "bar")},
    {"NUIScrollbar under an EXCEL parent: the focus stays the target", u"AppFrame", R,
     [](Desk& d) {
         // The EXCEL parent keeps the focus, PGLGrid, as the target. The grid gets the drags,
         // while the pair still goes to the bar's parent.
         d.Frame("app", u"AppFrame"), d.Child("grid", "app", u"PGLGrid"), d.Child("pane", "app", u"EXCEL<");
         d.Child("bar", "pane", u"NUIScrollbar", {0, 280, 400, 300}), d.Focus("grid");
     },
     std::vector<Expected>{{"grid", kMouseMove, 0x10, "", Xy(600, 500)}, {"grid", kMouseMove, 0x10, "", Xy(610, 500)}} +
         Pair("pane", R, "bar")},
    {"VISIOG focus stays the target beside a foreign bar", u"AppFrame", R,
     [](Desk& d) {
         // The VISIOG focus stays the target. Its class lacks the PGL prefix, so no drags are
         // posted, only the pair at the bar's parent.
         d.Frame("app", u"AppFrame"), d.Child("grid", "app", u"VISIOG"), d.Child("pane", "app", u"PGLPane");
         d.Child("bar", "pane", u"ScrollBar", {0, 280, 400, 300}), d.Focus("grid");
     },
     Pair("pane", R, "bar")},
    {"any other focus beside a foreign bar: the bar's parent is the target", u"AppFrame", R,
     [](Desk& d) {
         // A Canvas focus gives way to the bar's parent PGLPane, which then gets the drags because
         // of its PGL class.
         d.Frame("app", u"AppFrame"), d.Child("grid", "app", u"Canvas"), d.Child("pane", "app", u"PGLPane");
         d.Child("bar", "pane", u"ScrollBar", {0, 280, 400, 300}), d.Focus("grid");
     },
     std::vector<Expected>{{"pane", kMouseMove, 0x10, "", Xy(600, 500)}, {"pane", kMouseMove, 0x10, "", Xy(610, 500)}} +
         Pair("pane", R, "bar")},
    {"illustrator frame: Ctrl+wheel to the focus, then the pair under the cursor", u"Illustrator.Frame", R,
     [](Desk& d) { d.Frame("app", u"Illustrator.Frame"), d.Child("canvas", "app", u"Canvas"), d.Focus("canvas"); },
     std::vector<Expected>{{"canvas", kWheel, 0xFF880008, "", 0}} + Pair("app", R, "canvas")},
    {"illustrator to the left turns the wheel toward +120", u"illustrator", L,
     [](Desk& d) { d.Frame("app", u"illustrator"), d.Child("canvas", "app", u"Canvas"), d.Focus("canvas"); },
     std::vector<Expected>{{"canvas", kWheel, 0x00780008, "", 0}} + Pair("app", L, "canvas")},
    {"illustrator with a bar inside the focus: the wheel goes to the bar", u"Illustrator", R,
     [](Desk& d) {
         // With the bar inside the canvas, the Ctrl+wheel goes to the bar rather than the focus.
         // wParam 0xFF880008 carries -120 in the high word and 8 in the low. The frame then gets
         // the pair with the bar in lParam.
         d.Frame("app", u"Illustrator"), d.Child("canvas", "app", u"Canvas");
         d.Child("bar", "canvas", u"ScrollBar", {0, 280, 400, 300}), d.Focus("canvas");
     },
     std::vector<Expected>{{"bar", kWheel, 0xFF880008, "", 0}} + Pair("app", R, "bar")},
    {"illustrator beside a foreign bar: no wheel, the bar's parent gets the pair", u"Illustrator", R,
     [](Desk& d) {
         // This bar is beside the focus, not inside it, so no wheel message is posted; the frame,
         // the bar's parent, gets only the pair.
         d.Frame("app", u"Illustrator"), d.Child("canvas", "app", u"Canvas");
         d.Child("bar", "app", u"ScrollBar", {0, 580, 800, 600}), d.Focus("canvas");
     },
     Pair("app", R, "bar")},
    {"MozillaWindowClass gets exactly one horizontal wheel notch of +120", u"MozillaWindowClass", R,
     [](Desk& d) {
         // The focused content window shares the frame's class. The row expects one horizontal
         // wheel message at the cursor's screen point, with +120 (0x0078) in the high word of
         // wParam, and no pair.
         d.Frame("app", u"MozillaWindowClass"), d.Child("content", "app", u"MozillaWindowClass"), d.Focus("content");
     },
     {{"content", kHWheel, 0x00780000, "", Xy(700, 600)}}},
    {"MozillaWindowClass to the left: -120", u"MozillaWindowClass", L,
     [](Desk& d) {
         // To the left the high word is 0xFF88, which read as a signed 16-bit value is -120.
         d.Frame("app", u"MozillaWindowClass"), d.Child("content", "app", u"MozillaWindowClass"), d.Focus("content");
     },
     {{"content", kHWheel, 0xFF880000, "", Xy(700, 600)}}},
    {"iTunes parent: Shift+wheel to the window under the cursor at its client (2, 2)", u"iTunes", R,
     [](Desk& d) {
         // The child under covers the cursor: kLowerRight is screen (500,400)-(900,700), so its
         // client (2,2) is screen (502,402), the expected lParam. The wParam low word 4 marks
         // Shift, and the focused list gets nothing.
         d.Frame("app", u"iTunes"), d.Child("list", "app", u"ListView"), d.Child("under", "app", u"Pane", kLowerRight);
         d.Focus("list");
     },
     {{"under", kWheel, 0xFF880004, "", Xy(502, 402)}}},
    {"PGL target pans with two middle-button drags and gets no pair", u"AppFrame", L,
     [](Desk& d) { d.Frame("app", u"AppFrame"), d.Child("view", "app", u"PGLView", {0, 0, 800, 600}), d.Focus("view"); },
     {{"view", kMouseMove, 0x10, "", Xy(600, 500)}, {"view", kMouseMove, 0x10, "", Xy(590, 500)}}},
    {"DirectUIHWND with its own bar: the bar itself gets the pair", u"AppFrame", R,
     [](Desk& d) {
         // For a DirectUIHWND focus with a bar inside it, the bar itself receives both messages
         // and is also named in lParam.
         d.Frame("app", u"AppFrame"), d.Child("items", "app", u"DirectUIHWND");
         d.Child("bar", "items", u"ScrollBar", {0, 280, 400, 300}), d.Focus("items");
     },
     Pair("bar", R, "bar")},
    {"no focus: the window under the cursor gets the pair with lParam 0", u"AppFrame", R,
     [](Desk& d) { d.Frame("app", u"AppFrame"), d.Child("edit", "app", u"Edit"), d.FrontWithoutFocus("app"); },
     Pair("app", R, "")},
    {"no focus over a TibDrawBox: the same pair (no focus class to match)", u"AppFrame", R,
     [](Desk& d) {
         // With no focus, the TibDrawBox under the cursor is the target and gets the plain pair.
         d.Frame("app", u"AppFrame"), d.Child("box", "app", u"TibDrawBox", kLowerRight), d.FrontWithoutFocus("app");
     },
     Pair("box", R, "")},
    {"thread state unreadable: the focus is read by attaching", u"AppFrame", R,
     [](Desk& d) {
         // The focus is set as usual, but the thread-state read is made to fail. The test loop
         // switches the failure off after every row.
         d.Frame("app", u"AppFrame"), d.Child("edit", "app", u"Edit"), d.Focus("edit");
         sim::FailGuiThreadInfo(true);
     },
     Pair("edit", R, "")},
    {"no focus and no window under the cursor: nothing", u"AppFrame", R,
     [](Desk& d) { d.Frame("app", u"AppFrame"), d.FrontWithoutFocus("app"), d.Cursor({1500, 900}); },
     {}},
};

// The user's rules come first; with none, or none that match, every window
// gets exactly what the built-in rows give.
const char* const kRulesThatChangeNothing[] = {
    nullptr,
    "[]",
    R"([{"app": "other.exe", "action": "horizontalWheel"},
        {"class": "Edit", "whose": "foreground", "action": "ignore"},
        {"class": "Nothing", "match": "prefix", "action": "ctrlWheel"}])",
};

// Every row runs once for each text in kRulesThatChangeNothing. None of those rules matches the
// desks built here, so each step must equal the built-in result. AM_SetScrollRules returns 1 on
// success and otherwise writes its reason into error.
TEST(ScrollPass, EachRulePostsItsMessages) {
    for (const char* userRules : kRulesThatChangeNothing) {
        SCOPED_TRACE(userRules ? userRules : "no rules set");
        char error[200];
        ASSERT_EQ(AM_SetScrollRules(userRules, error, sizeof error), 1) << error;
        for (const PassCase& c : kCases) {
            SCOPED_TRACE(c.what);
            ExpectStep(c.build, c.direction, c.foregroundClass, c.expected);
            // Switches off the failure set by the thread-state row before the next row builds its
            // desk.
            sim::FailGuiThreadInfo(false);
        }
    }
    // Clears the user rules so later tests start with none. A null buffer of size 0 asks for no
    // reason text.
    AM_SetScrollRules(nullptr, nullptr, 0);
    // Every row was checked against the posted log; the sent log must stay empty across all of
    // them.
    EXPECT_TRUE(sim::SentMessages().empty()) << "scroll messages are posted, never sent";
}

// One pass reads the whole accumulator, posts a single step in the direction of its sign and
// leaves zero. So 7 gives one right step, -3 one left step, and 0 posts nothing and returns false.
TEST(ScrollPass, OnePassTakesTheWholeAccumulatorForOneStepBySign) {
    Desk desk;
    desk.Frame("app", u"AppFrame"), desk.Child("edit", "app", u"Edit"), desk.Focus("edit");
    const struct {
        int accumulated;
        bool took;
        std::vector<Expected> expected;
    } rows[] = {
        {7, true, Pair("edit", R, "")},
        {-3, true, Pair("edit", L, "")},
        {0, false, {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.accumulated);
        amlib::State().scrollAccumulator.store(r.accumulated);
        // The posted log grows across rows, so each row compares only what came after its own
        // starting size.
        const std::size_t before = sim::PostedMessages().size();
        EXPECT_EQ(amlib::RunScrollPass(), r.took);
        // The accumulator must be zero after every row, including the 0 row that takes no step.
        EXPECT_EQ(amlib::State().scrollAccumulator.load(), 0);
        const auto posted = PostedSince(before);
        EXPECT_TRUE(SameMessages(posted, desk.Resolve(r.expected))) << desk.Describe(posted);
    }
}

}  // namespace
