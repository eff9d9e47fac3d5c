#include "devicelib/core/inject.h"

#include <cstdint>
#include <limits>

#include "devicelib/core/input_state.h"
#include "platform/input.h"

namespace amlib {
namespace {

constexpr std::int64_t kWheelDelta = 120;

void InjectMouse(plat::MouseInput m) {
    m.extraInfo = kInjectedInputMarker;
    const plat::InputEvent e = plat::InputEvent::Mouse(m);
    plat::InjectInput(&e, 1);
}

struct ButtonFlags {
    int bit;
    std::uint32_t down, up, xButton;
};
constexpr ButtonFlags kButtons[] = {
    {1, plat::kMouseEventLeftDown, plat::kMouseEventLeftUp, 0},
    {2, plat::kMouseEventRightDown, plat::kMouseEventRightUp, 0},
    {4, plat::kMouseEventMiddleDown, plat::kMouseEventMiddleUp, 0},
    {8, plat::kMouseEventXDown, plat::kMouseEventXUp, plat::kXButton1},
    {16, plat::kMouseEventXDown, plat::kMouseEventXUp, plat::kXButton2},
};

}  // namespace

void TapKey(std::uint8_t virtualKey) {
    plat::KeyInput press;
    press.virtualKey = virtualKey;
    press.extraInfo = kInjectedInputMarker;
    plat::KeyInput release = press;
    release.flags = plat::kKeyEventUp;
    const plat::InputEvent both[] = {plat::InputEvent::Key(press), plat::InputEvent::Key(release)};
    plat::InjectInput(both, 2);
}

void InjectKey(std::uint8_t virtualKey, bool down) {
    if (virtualKey == 0) return;
    plat::KeyInput k;
    k.virtualKey = virtualKey;
    k.flags = down ? 0 : plat::kKeyEventUp;
    k.extraInfo = kInjectedInputMarker;
    const plat::InputEvent e = plat::InputEvent::Key(k);
    plat::InjectInput(&e, 1);
}

void ReinjectButtons(int buttons, bool down) {
    plat::MouseInput m;
    for (const ButtonFlags& b : kButtons) {
        if (!(buttons & b.bit)) continue;
        m.flags |= down ? b.down : b.up;
        m.mouseData |= b.xButton;
    }
    if (m.flags) InjectMouse(m);
}

void InjectWheel(int count) {
    std::int64_t delta = kWheelDelta * count;
    // The event's wheel field is 32 bits wide; a count beyond it turns as far as it can.
    if (delta > std::numeric_limits<std::int32_t>::max()) delta = std::numeric_limits<std::int32_t>::max();
    if (delta < std::numeric_limits<std::int32_t>::min()) delta = std::numeric_limits<std::int32_t>::min();
    plat::MouseInput m;
    m.flags = plat::kMouseEventWheel;
    m.mouseData = static_cast<std::uint32_t>(static_cast<std::int32_t>(delta));
    InjectMouse(m);
}

void InjectRelativeMove(int dx, int dy) {
    plat::MouseInput m;
    m.flags = plat::kMouseEventMove;
    m.dx = dx;
    m.dy = dy;
    InjectMouse(m);
}

}  // namespace amlib
