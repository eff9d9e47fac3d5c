#include "devicelib/core/scroll_rules.h"

#include "devicelib/util/text.h"

namespace amlib {
namespace {

using enum ClassOf;
using enum Compare;
using enum RuleStage;
using enum RuleAction;

constexpr ClassTest kAlways{};

constexpr ClassRule kRules[] = {
    // A scroll bar of this class is handled by its parent, except under a
    // parent whose class begins with "excel": there the focus window (the
    // grid) handles the step.
    {ScrollBarOwner, {ScrollBar, Exact, u"NUIScrollbar"}, {ScrollBarParent, LowerPrefix, u"excel"}, TargetFocus,
     "an NUIScrollbar under an excel window: the focus window keeps the step"},
    {ScrollBarOwner, {ScrollBar, Exact, u"NUIScrollbar"}, kAlways, TargetScrollBarParent,
     "an NUIScrollbar: its parent takes the step"},
    // A focus window of this class keeps the step even beside a scroll bar of another window.
    {ScrollBarOwner, {Focus, Exact, u"VISIOG"}, kAlways, TargetFocus,
     "a VISIOG focus window keeps the step"},
    {ScrollBarOwner, kAlways, kAlways, TargetScrollBarParent,
     "a scroll bar beside the focus window: its parent takes the step"},

    // Nothing has the focus: these frames take the step in the window under the cursor.
    {NoFocus, {UnderCursor, Exact, u"TibDrawBox"}, {Focus, Exact, u"TPageControl"}, TargetUnderCursor,
     "no focus, a TibDrawBox under the cursor: it takes the step"},
    {NoFocus, {Focus, Exact, u"DirectUIHWND"}, kAlways, TargetUnderCursor,
     "no focus in a DirectUIHWND: the window under the cursor takes the step"},

    // These frames scroll sideways on Ctrl+wheel only.
    {FocusOwnsStep, {Foreground, LowerPrefix, u"illustrator"}, kAlways, ControlWheelToScrollWindow,
     "an illustrator frame: Ctrl+wheel to the scroll window"},

    // Canvases that pan only by dragging with the middle button.
    {TargetMessage, {Target, Prefix, u"PGL"}, kAlways, DragPan,
     "a PGL target: pan with a middle-button drag"},
    // Windows of this class ignore WM_HSCROLL but take the horizontal wheel.
    {TargetMessage, {Target, Exact, u"MozillaWindowClass"}, kAlways, HorizontalWheel,
     "a MozillaWindowClass target: the horizontal wheel"},
    // Lists inside frames of this class scroll sideways on Shift+wheel.
    {TargetMessage, {TargetParent, Exact, u"iTunes"}, kAlways, ShiftWheelUnderCursor,
     "a target inside an iTunes frame: Shift+wheel under the cursor"},

    // Item views of this class scroll when the found scroll window itself is told.
    {ScrollPairReceiver, {Target, Exact, u"DirectUIHWND"}, kAlways, ScrollWindowReceivesPair,
     "a DirectUIHWND target: its scroll window gets the scroll-bar messages"},
};

constexpr const char16_t* kScrollBarClasses[] = {u"ScrollBar", u"NUIScrollbar", u"TScrollBar"};

constexpr TiltIgnoreRule kTiltIgnore[] = {
    // Frames of this class turn the tilt into horizontal scrolling themselves.
    {u"SunAwtFrame", false},
    // On Windows 11 these frames scroll sideways on their own.
    {u"MSPaintApp", true},
    {u"Notepad", true},
};

}  // namespace

// Compares without building strings: the scroll pass asks this for every
// rule it tries, the user's included.
bool ClassMatches(std::u16string_view className, Compare how, std::u16string_view text) {
    switch (how) {
    case Exact: return className == text;
    case Prefix: return className.substr(0, text.size()) == text;
    case LowerPrefix: {
        if (className.size() < text.size()) return false;
        for (std::size_t i = 0; i < text.size(); ++i)
            if (LowerChar(className[i]) != text[i]) return false;
        return true;
    }
    }
    return false;
}

std::span<const ClassRule> ClassRules() { return kRules; }
std::span<const char16_t* const> ScrollBarClasses() { return kScrollBarClasses; }
std::span<const TiltIgnoreRule> TiltIgnoreRules() { return kTiltIgnore; }

}  // namespace amlib
