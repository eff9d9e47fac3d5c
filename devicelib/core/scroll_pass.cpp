#include "devicelib/core/scroll_pass.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "devicelib/core/input_state.h"
#include "devicelib/core/library_state.h"
#include "devicelib/core/scroll_rules.h"
#include "devicelib/core/user_scroll_rules.h"
#include "platform/input.h"
#include "platform/window_system.h"

namespace amlib {
namespace {

using plat::WindowHandle;

constexpr std::size_t kClassChars = 100;  // class names are read into 100 characters
constexpr int kWheelNotch = 120;
constexpr int kDragPanPixels = 10;

// (low, high) as a message's word pair.
std::uintptr_t WordPair(std::uint32_t low, int high) {
    return (static_cast<std::uint32_t>(static_cast<std::uint16_t>(high)) << 16) | static_cast<std::uint16_t>(low);
}

// A point as a mouse message carries it: x in the low 16 bits, y in the high.
std::intptr_t PointParam(plat::Point p) {
    return static_cast<std::intptr_t>(static_cast<std::int32_t>(WordPair(static_cast<std::uint16_t>(p.x), p.y)));
}

bool IsAncestor(WindowHandle ancestor, WindowHandle window) {
    if (!ancestor) return false;
    for (WindowHandle w = plat::ParentWindow(window); w; w = plat::ParentWindow(w))
        if (w == ancestor) return true;
    return false;
}

// Everything one step looks at, with class names read once when a rule first asks.
class Step {
public:
    Step(int direction, const std::u16string& foregroundClass, const UserScrollRules* userRules,
         ScrollStepTrace* trace = nullptr)
        : direction_(direction), userRules_(userRules), trace_(trace) {
        classes_[Index(ClassOf::Foreground)] = foregroundClass;
        foreground_ = plat::ForegroundWindow();
        plat::CursorPosition(cursor_);
        underCursor_ = plat::WindowAtPoint(cursor_);
    }

    void Run();

private:
    static std::size_t Index(ClassOf of) { return static_cast<std::size_t>(of); }

    WindowHandle WindowOf(ClassOf of) const {
        switch (of) {
        case ClassOf::Focus: return focus_;
        case ClassOf::Foreground: return foreground_;
        case ClassOf::Target: return target_;
        case ClassOf::TargetParent: return target_ ? plat::ParentWindow(target_) : 0;
        case ClassOf::ScrollBar: return scrollWindow_;
        case ClassOf::ScrollBarParent: return scrollWindow_ ? plat::ParentWindow(scrollWindow_) : 0;
        case ClassOf::UnderCursor: return underCursor_;
        }
        return 0;
    }

    const std::u16string& ClassName(ClassOf of) {
        std::optional<std::u16string>& slot = classes_[Index(of)];
        if (!slot) {
            const WindowHandle w = WindowOf(of);
            slot = w ? plat::WindowClassName(w, kClassChars) : std::u16string();
        }
        return *slot;
    }

    bool Holds(const ClassTest& t) { return !t.name || ClassMatches(ClassName(t.of), t.how, t.name); }

    // The action of the first row of the stage whose tests hold.
    std::optional<RuleAction> FirstRule(RuleStage stage) {
        for (const ClassRule& r : ClassRules())
            if (r.stage == stage && Holds(r.when) && Holds(r.andWhen)) {
                Note(r);
                return r.action;
            }
        return std::nullopt;
    }

    void Note(const ClassRule& row) {
        if (trace_) trace_->rules.push_back(std::string("built-in: ") + row.description);
    }

    void Post(WindowHandle window, std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) {
        // A null window would post to the worker's own queue, which nobody reads.
        if (!window) return;
        if (trace_) trace_->messages.push_back({window, msg, wParam, lParam});
        else plat::PostWindowMessage(window, msg, wParam, lParam);
    }

    void PostLineAndEnd(WindowHandle window, int direction, WindowHandle scrollBar) {
        const std::uintptr_t line = direction < 0 ? plat::kScrollLineLeft : plat::kScrollLineRight;
        const auto lParam = static_cast<std::intptr_t>(scrollBar);
        Post(window, plat::kMsgHScroll, line, lParam);
        Post(window, plat::kMsgHScroll, plat::kScrollEnd, lParam);
    }

    void FindFocus() {
        focus_ = plat::FocusOfForegroundThread();
        if (!focus_ && foreground_) focus_ = plat::FocusByAttachingTo(foreground_);
    }

    void ChooseTarget();
    void FocusOwnsStep();
    WindowHandle UserWindow(ClassOf whose);
    const std::u16string& UserClass(ClassOf whose);
    const std::u16string& UserApp(ClassOf whose);
    bool UserRuleHolds(const UserScrollRule& rule);
    const UserScrollRule* FirstUserRule();
    void ApplyUserRule(const UserScrollRule& rule);
    void SendToTarget();
    void DragPan();
    void PostPairToReceiver();

    const int direction_;
    const UserScrollRules* const userRules_;
    ScrollStepTrace* const trace_;  // a dry run: the messages are written down, not posted
    std::array<std::optional<std::u16string>, 7> classes_;
    // What the user's rules read of the windows that the built-in rows do not:
    // executables, and with no target the parent of the window under the cursor.
    std::array<std::optional<std::u16string>, 7> userClasses_, userApps_;
    WindowHandle userTarget_ = 0;  // the target, or the window under the cursor when there is none
    bool focusOwnsStep_ = false;   // the focus window owns the step: its rows run after the user's
    WindowHandle foreground_ = 0, underCursor_ = 0, focus_ = 0;
    plat::Point cursor_;
    WindowHandle scrollWindow_ = 0;  // the recorded scroll window
    WindowHandle target_ = 0;
    WindowHandle scrollBarArg_ = 0;  // lParam of WM_HSCROLL
};

void Step::Run() {
    FindFocus();
    if (focus_) {
        const WindowHandle parent = plat::ParentWindow(focus_);
        scrollWindow_ = FindHorizontalScrollBar(parent ? parent : focus_);
    }
    ChooseTarget();
    if (trace_) trace_->focus = focus_, trace_->underCursor = underCursor_, trace_->foreground = foreground_;
    if (const UserScrollRule* rule = FirstUserRule()) {
        ApplyUserRule(*rule);
        return;
    }
    if (focusOwnsStep_) FocusOwnsStep();
    if (!target_) {
        // No target left: the window under the cursor gets the pair.
        PostLineAndEnd(plat::WindowAtPoint(cursor_), direction_, scrollWindow_);
        return;
    }
    SendToTarget();
}

void Step::ChooseTarget() {
    target_ = focus_;
    if (scrollWindow_ && IsAncestor(focus_, scrollWindow_)) {
        scrollBarArg_ = scrollWindow_;
        focusOwnsStep_ = true;
        return;
    }
    if (scrollWindow_) {
        scrollBarArg_ = scrollWindow_;
        const std::optional<RuleAction> a = FirstRule(RuleStage::ScrollBarOwner);
        if (a == RuleAction::TargetScrollBarParent) target_ = plat::ParentWindow(scrollWindow_);
        return;
    }
    scrollWindow_ = focus_;
    classes_[Index(ClassOf::ScrollBar)].reset();
    if (focus_) {
        focusOwnsStep_ = true;
        return;
    }
    target_ = FirstRule(RuleStage::NoFocus) == RuleAction::TargetUnderCursor ? underCursor_ : 0;
}

void Step::FocusOwnsStep() {
    if (FirstRule(RuleStage::FocusOwnsStep) != RuleAction::ControlWheelToScrollWindow) return;
    const int delta = direction_ < 0 ? kWheelNotch : -kWheelNotch;
    Post(scrollWindow_, plat::kMsgMouseWheel, WordPair(plat::kKeyStateControl, delta), 0);
    target_ = 0;
    classes_[Index(ClassOf::Target)].reset();  // the target changed: its class is read afresh
    classes_[Index(ClassOf::TargetParent)].reset();
}

// The user's rules look at the window that the step would reach: the target,
// or with none the window under the cursor, which then gets the pair.
WindowHandle Step::UserWindow(ClassOf whose) {
    switch (whose) {
    case ClassOf::Target: return userTarget_;
    case ClassOf::TargetParent: return userTarget_ ? plat::ParentWindow(userTarget_) : 0;
    default: return WindowOf(whose);
    }
}

// The class name the user's rules see: the built-in rows' own reading
// wherever the window is the same one, so a step reads each class once.
const std::u16string& Step::UserClass(ClassOf whose) {
    if (target_ || (whose != ClassOf::Target && whose != ClassOf::TargetParent)) return ClassName(whose);
    if (whose == ClassOf::Target) return ClassName(ClassOf::UnderCursor);
    std::optional<std::u16string>& cls = userClasses_[Index(whose)];
    if (!cls) {
        const WindowHandle w = UserWindow(whose);
        cls = w ? plat::WindowClassName(w, kClassChars) : std::u16string();
    }
    return *cls;
}

// The executable of a window's process. Reading it opens the process, which
// costs more than the whole rest of a step, so the worker keeps the last few
// names by process and top-level window (a process id alone may be reused).
std::u16string ExecutableOf(WindowHandle w) {
    struct Known {
        std::uint32_t process = 0;
        WindowHandle root = 0;
        std::u16string name;
    };
    thread_local std::array<Known, 8> known;
    thread_local std::size_t next = 0;
    const std::uint32_t process = plat::WindowProcessId(w);
    const WindowHandle root = plat::RootWindow(w);
    for (const Known& k : known)
        if (k.process == process && k.root == root && process != 0) return k.name;
    std::u16string path;
    if (!plat::ProcessImagePath(process, path)) return u"";  // not kept: the next step asks again
    Known& slot = known[next++ % known.size()];
    slot = {process, root, ExecutableName(path)};
    return slot.name;
}

const std::u16string& Step::UserApp(ClassOf whose) {
    std::optional<std::u16string>& app = userApps_[Index(whose)];
    if (!app) {
        const WindowHandle w = UserWindow(whose);
        app = w ? ExecutableOf(w) : u"";
    }
    return *app;
}

bool Step::UserRuleHolds(const UserScrollRule& rule) {
    if (!rule.app.empty() && UserApp(rule.whose) != rule.app) return false;
    return rule.className.empty() || ClassMatches(UserClass(rule.whose), rule.match, std::u16string_view(rule.className));
}

const UserScrollRule* Step::FirstUserRule() {
    if (!userRules_ || userRules_->empty()) return nullptr;
    userTarget_ = target_ ? target_ : underCursor_;
    for (std::size_t i = 0; i < userRules_->size(); ++i) {
        const UserScrollRule& rule = (*userRules_)[i];
        if (!UserRuleHolds(rule)) continue;
        if (trace_) trace_->rules.push_back("user rule " + std::to_string(i + 1) + ": " + DescribeUserRule(rule));
        return &rule;
    }
    return nullptr;
}

void Step::ApplyUserRule(const UserScrollRule& rule) {
    const int direction = rule.reverse ? -direction_ : direction_;
    const WindowHandle to = userTarget_;
    // A wheel notch turned towards the user scrolls right, as the built-in rows send it.
    const int downIsRight = direction < 0 ? kWheelNotch : -kWheelNotch;
    switch (rule.action) {
    case UserScrollAction::HScroll: {
        WindowHandle receiver = to;
        WindowHandle bar = target_ ? scrollBarArg_ : scrollWindow_;
        if (target_)
            if (const WindowHandle parent = scrollBarArg_ ? plat::ParentWindow(scrollBarArg_) : 0) receiver = parent;
        const std::uintptr_t line = direction < 0 ? plat::kScrollLineLeft : plat::kScrollLineRight;
        for (int i = 0; i < rule.lines; ++i) Post(receiver, plat::kMsgHScroll, line, static_cast<std::intptr_t>(bar));
        Post(receiver, plat::kMsgHScroll, plat::kScrollEnd, static_cast<std::intptr_t>(bar));
        return;
    }
    case UserScrollAction::HorizontalWheel:
        for (int i = 0; i < rule.lines; ++i)
            Post(to, plat::kMsgMouseHWheel, WordPair(0, -downIsRight), PointParam(cursor_));
        return;
    case UserScrollAction::ShiftWheel:
    case UserScrollAction::CtrlWheel: {
        const std::uint32_t keys =
            rule.action == UserScrollAction::ShiftWheel ? plat::kKeyStateShift : plat::kKeyStateControl;
        for (int i = 0; i < rule.lines; ++i)
            Post(to, plat::kMsgMouseWheel, WordPair(keys, downIsRight), PointParam(cursor_));
        return;
    }
    case UserScrollAction::DragPan: {
        plat::Point p = cursor_;
        plat::ScreenToClient(to, p);
        Post(to, plat::kMsgMouseMove, plat::kKeyStateMiddleButton, PointParam(p));
        p.x += (direction > 0 ? kDragPanPixels : -kDragPanPixels) * rule.lines;
        Post(to, plat::kMsgMouseMove, plat::kKeyStateMiddleButton, PointParam(p));
        return;
    }
    case UserScrollAction::Ignore: return;
    }
}

void Step::SendToTarget() {
    ClassName(ClassOf::Target);
    ClassName(ClassOf::TargetParent);  // both are read before any row changes the target
    for (const ClassRule& r : ClassRules()) {
        if (r.stage != RuleStage::TargetMessage || !Holds(r.when) || !Holds(r.andWhen)) continue;
        Note(r);
        switch (r.action) {
        case RuleAction::DragPan:
            DragPan();
            target_ = 0;
            break;  // the remaining rows still run
        case RuleAction::HorizontalWheel: {
            const int delta = direction_ > 0 ? kWheelNotch : -kWheelNotch;
            Post(target_, plat::kMsgMouseHWheel, WordPair(0, delta), PointParam(cursor_));
            return;
        }
        case RuleAction::ShiftWheelUnderCursor: {
            plat::Point at{2, 2};
            plat::ClientToScreen(underCursor_, at);
            const int delta = direction_ < 0 ? kWheelNotch : -kWheelNotch;
            Post(underCursor_, plat::kMsgMouseWheel, WordPair(plat::kKeyStateShift, delta), PointParam(at));
            return;
        }
        default: break;
        }
    }
    PostPairToReceiver();
}

void Step::DragPan() {
    plat::Point p = cursor_;
    plat::ScreenToClient(target_, p);
    Post(target_, plat::kMsgMouseMove, plat::kKeyStateMiddleButton, PointParam(p));
    p.x += direction_ > 0 ? kDragPanPixels : -kDragPanPixels;
    Post(target_, plat::kMsgMouseMove, plat::kKeyStateMiddleButton, PointParam(p));
}

void Step::PostPairToReceiver() {
    WindowHandle receiver = 0;
    if (scrollWindow_ && FirstRule(RuleStage::ScrollPairReceiver) == RuleAction::ScrollWindowReceivesPair)
        receiver = scrollWindow_;
    else if (const WindowHandle parent = scrollBarArg_ ? plat::ParentWindow(scrollBarArg_) : 0)
        receiver = parent;
    else
        receiver = target_;
    PostLineAndEnd(receiver, direction_, scrollBarArg_);
}

}  // namespace

plat::WindowHandle FindHorizontalScrollBar(plat::WindowHandle root) {
    WindowHandle recorded = 0;
    for (const WindowHandle child : plat::ChildWindows(root)) {
        if (plat::WindowStyle(child) & plat::kStyleScrollBarVertical) continue;
        const std::u16string cls = plat::WindowClassName(child, kClassChars);
        bool accepted = false;
        for (const char16_t* name : ScrollBarClasses()) accepted = accepted || cls == name;
        if (!accepted) continue;
        recorded = child;
        if (plat::WindowIsVisible(child)) break;
    }
    return recorded;
}

void ScrollOneStep(int direction, const std::u16string& foregroundClass) {
    if (direction == 0) return;
    // The step keeps the rules it began with, whatever the user sets meanwhile.
    const std::shared_ptr<const UserScrollRules> rules = CurrentUserScrollRules();
    Step(direction < 0 ? -1 : 1, foregroundClass, rules.get()).Run();
}

ScrollStepTrace ExplainScrollStep(int direction, const std::u16string& foregroundClass) {
    ScrollStepTrace trace;
    if (direction == 0) return trace;
    const std::shared_ptr<const UserScrollRules> rules = CurrentUserScrollRules();
    Step(direction < 0 ? -1 : 1, foregroundClass, rules.get(), &trace).Run();
    return trace;
}

bool RunScrollPass() {
    const int taken = State().scrollAccumulator.exchange(0, std::memory_order_acq_rel);
    if (taken == 0) return false;
    ScrollOneStep(taken, ForegroundClass());
    return true;
}

}  // namespace amlib
