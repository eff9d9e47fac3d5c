// The per-application rules of horizontal scrolling, as data. A maintainer
// who teaches the scroller a new application adds a row here; the scroll
// pass (scroll_pass.cpp) walks the rows of each stage in order.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace amlib {

// Whose class name a test reads.
enum class ClassOf : std::uint8_t {
    Focus,            // the focus window of the foreground thread
    Foreground,       // the foreground top-level window (as the foreground hook stored it)
    Target,           // the window chosen to receive the step
    TargetParent,     // the target's parent
    ScrollBar,        // the horizontal scroll bar found near the focus window
    ScrollBarParent,  // that scroll bar's parent
    UnderCursor,      // the window under the cursor
};

enum class Compare : std::uint8_t {
    Exact,        // whole name, case-sensitive
    Prefix,       // name begins with the text, case-sensitive
    LowerPrefix,  // the lower-cased name begins with the text
};

struct ClassTest {
    ClassOf of = ClassOf::Focus;
    Compare how = Compare::Exact;
    const char16_t* name = nullptr;  // null: the test always holds
};

bool ClassMatches(std::u16string_view className, Compare how, std::u16string_view text);
// A null name: the test always holds.
inline bool ClassMatches(std::u16string_view className, Compare how, const char16_t* name) {
    return !name || ClassMatches(className, how, std::u16string_view(name));
}

// When in the pass a row is consulted, and what it decides.
enum class RuleStage : std::uint8_t {
    // A scroll bar was found that is not inside the focus window: who gets the step.
    ScrollBarOwner,
    // Neither a focus window nor a scroll bar: who gets the step.
    NoFocus,
    // The focus window owns the step (it contains the scroll bar, or there is none).
    FocusOwnsStep,
    // The target is chosen: which message it gets. Rows run in order until
    // one ends the pass; a row that does not end it lets the next ones run.
    TargetMessage,
    // The line/end-scroll pair: whether the found scroll window receives it itself.
    ScrollPairReceiver,
};

enum class RuleAction : std::uint8_t {
    TargetFocus,                 // the focus window keeps the step
    TargetScrollBarParent,       // the scroll bar's parent gets it
    TargetUnderCursor,           // the window under the cursor gets it
    ControlWheelToScrollWindow,  // Ctrl+wheel to the found scroll window, then the no-target pair
    DragPan,                     // two middle-button drags of 10 pixels, then the remaining rows
    HorizontalWheel,             // one horizontal wheel notch to the target; ends the pass
    ShiftWheelUnderCursor,       // Shift+wheel to the window under the cursor; ends the pass
    ScrollWindowReceivesPair,    // the found scroll window itself gets the pair
};

struct ClassRule {
    RuleStage stage;
    ClassTest when;
    ClassTest andWhen;  // a second test, or none
    RuleAction action;
    const char* description;  // the row in words, for the tools that explain a step
};

// Every class rule, in the order the pass consults them.
std::span<const ClassRule> ClassRules();

// Classes accepted as a horizontal scroll bar child of the focus window's family.
std::span<const char16_t* const> ScrollBarClasses();

// Foreground classes for which tilt does nothing.
struct TiltIgnoreRule {
    const char16_t* foregroundClass;
    bool windows11Only;
};
std::span<const TiltIgnoreRule> TiltIgnoreRules();

}  // namespace amlib
