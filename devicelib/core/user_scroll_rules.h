// Scroll rules the user adds: per application or window class, which message
// a horizontal step becomes. They come as UTF-8 JSON (the tray program reads
// them from the user's rules file), are checked whole before they are taken,
// and are tried in order before the built-in class rules.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "devicelib/core/scroll_rules.h"

namespace amlib {

// What a matching rule makes of the step.
enum class UserScrollAction : std::uint8_t {
    HScroll,          // WM_HSCROLL line steps and an end-scroll, as for an unlisted window
    HorizontalWheel,  // WM_MOUSEHWHEEL
    ShiftWheel,       // the vertical wheel with Shift held
    CtrlWheel,        // the vertical wheel with Ctrl held
    DragPan,          // a middle-button drag
    Ignore,           // nothing: the application handles the tilt itself
};

struct UserScrollRule {
    std::u16string app;        // executable file name, lower case; empty: any
    std::u16string className;  // empty: any
    Compare match = Compare::Exact;
    ClassOf whose = ClassOf::Target;  // the window whose executable and class are tested
    UserScrollAction action = UserScrollAction::HScroll;
    int lines = 1;  // messages (or drag steps) per step, 1 to 20
    bool reverse = false;
};

using UserScrollRules = std::vector<UserScrollRule>;

struct ScrollRulesParse {
    std::shared_ptr<const UserScrollRules> rules;  // null when refused
    std::string error;                             // the reason, without the place
    int line = 0, column = 0;                      // where, 1-based; 0 when the text has no place
    // "line L, column C: reason" (or the reason alone).
    std::string Message() const;
};

constexpr int kMaxRuleLines = 20;

// Checks a rules text whole. The top level is a list of rule objects.
ScrollRulesParse ParseScrollRules(std::string_view utf8);

// The rules in force: a step takes the set in force when it begins and keeps
// it to its end, so a change never blocks a step nor tears a rule. Null or an
// empty set: the built-in rules alone.
void SetUserScrollRules(std::shared_ptr<const UserScrollRules> rules);
std::shared_ptr<const UserScrollRules> CurrentUserScrollRules();

// The file name of an executable path, lower-cased for comparison.
std::u16string ExecutableName(const std::u16string& imagePath);

// A rule in words, for the tools that explain which rule a window meets.
std::string DescribeUserRule(const UserScrollRule& rule);

}  // namespace amlib
