// The low-level mouse hook: clicks and wheel turns go to the client as event
// 11, and the input that the library's features own is swallowed here.
#include "devicelib/amlib.h"
#include "devicelib/core/hooks.h"
#include "devicelib/core/input_state.h"
#include "devicelib/core/library_state.h"
#include "devicelib/devices/trigger_bindings.h"
#include "platform/guarded.h"
#include "platform/input.h"
#include "platform/window_system.h"

namespace amlib {

namespace {

constexpr std::intptr_t kSwallow = 1;

// X button messages name their button in the high word of the mouse data.
constexpr std::uint32_t kXButton1 = 1;
constexpr std::uint32_t kXButton2 = 2;

struct ButtonAction {
    std::uint32_t message;
    std::uint32_t xButton;  // 0: not an X button message
    int action;             // event 11 action code
    int button;             // trigger button mask bit
};
constexpr ButtonAction kButtonActions[] = {
    {plat::kMsgLButtonDown, 0, 1, kButtonPrimary},   {plat::kMsgLButtonUp, 0, 2, kButtonPrimary},
    {plat::kMsgRButtonDown, 0, 3, kButtonSecondary}, {plat::kMsgRButtonUp, 0, 4, kButtonSecondary},
    {plat::kMsgMButtonDown, 0, 5, kButtonMiddle},    {plat::kMsgMButtonUp, 0, 6, kButtonMiddle},
    {plat::kMsgXButtonDown, kXButton1, 7, kButtonX1}, {plat::kMsgXButtonUp, kXButton1, 8, kButtonX1},
    {plat::kMsgXButtonDown, kXButton2, 9, kButtonX2}, {plat::kMsgXButtonUp, kXButton2, 10, kButtonX2},
};
constexpr int kActionWheel = 12;
constexpr int kActionHWheel = 13;

const ButtonAction* FindButton(const plat::MouseHookEvent& e) {
    const std::uint32_t xButton = e.mouseData >> 16;
    for (const ButtonAction& b : kButtonActions)
        if (b.message == e.message && (b.xButton == 0 || b.xButton == xButton)) return &b;
    return nullptr;
}

// Raises event 11; the client's non-zero result swallows the input.
std::intptr_t Report(const plat::MouseHookEvent& e, int action, int wheel, int hwheel) {
    if (!HasCallback()) return 0;
    plat::Point cursor = e.point;
    plat::CursorPosition(cursor);
    const plat::WindowHandle under = plat::WindowAtPoint(cursor);
    AM_MOUSE_HOOK_DEF payload{};
    payload.action = action;
    payload.wheelDelta = wheel;
    payload.hwheelDelta = hwheel;
    payload.window = static_cast<std::uint32_t>(under);
    payload.topWindow = static_cast<std::uint32_t>(TopLevelByParents(under));
    RaiseEvent(AM_EVENT_MOUSE_HOOK, &payload);
    return payload.result;
}

std::int16_t WheelDelta(const plat::MouseHookEvent& e) { return static_cast<std::int16_t>(e.mouseData >> 16); }

}  // namespace

std::intptr_t MouseHook(const plat::MouseHookEvent& e) try {
    if (e.extraInfo == kInjectedInputMarker) return 0;  // the library's own input
    const InputState& input = Input();
    switch (e.message) {
    case plat::kMsgMouseMove:
        // The move function and slow-down take the motion from raw input
        // and move the pointer themselves.
        if (input.moveFunction.load(std::memory_order_relaxed) || input.slowdownActive.load(std::memory_order_relaxed))
            return kSwallow;
        return 0;
    case plat::kMsgMouseWheel:
        if (input.spotlightHoldsWheel.load(std::memory_order_relaxed) || input.wheelMode.load(std::memory_order_relaxed))
            return kSwallow;
        return Report(e, kActionWheel, WheelDelta(e), 0);
    case plat::kMsgMouseHWheel:
        return Report(e, kActionHWheel, 0, WheelDelta(e));
    default:
        break;
    }
    const ButtonAction* b = FindButton(e);
    if (!b) return 0;  // double clicks, X messages without a known button, the rest
    // A button with a trigger never reaches applications directly: the raw
    // mouse handler re-injects it when no trigger takes it.
    if (Triggers().mouseButtonMask.load(std::memory_order_relaxed) & static_cast<std::uint32_t>(b->button))
        return kSwallow;
    return Report(e, b->action, 0, 0);
} catch (...) {
    return plat::Contained<std::intptr_t>(0);  // passed on down the chain
}

}  // namespace amlib
