// Bindings, trigger input and the injected-input log for the trigger and
// action tests.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

#include "devicelib/amlib.h"
#include "devicelib/core/trigger_input.h"
#include "platform/input.h"
#include "platform/sim/sim_model.h"
#include "tests/core/injected_input.h"

namespace triggertest {

// Every expected key and mouse event built below carries this value in extraInfo, so it takes part
// when an expected event is compared with an injected one.
constexpr std::uint32_t kMarker = 0xB9DB51;
constexpr std::uint32_t kVid = 0x1a2b;
constexpr std::uint32_t kPid = 0x0A00;
constexpr std::uint16_t kCode3 = 0x21;

// The struct is zeroed first, so every field not set here is zero. code3, vendorId and productId
// are the values DeviceButtons puts into trigger input, so a binding and an input made here
// describe the same device.
inline AM_TRIGGER_DEF Binding(std::uint32_t buttonMask, std::uint32_t mouseMask, std::uint8_t action,
                              std::uint16_t triggerId = 1) {
    AM_TRIGGER_DEF b;
    std::memset(&b, 0, sizeof b);
    b.buttonMask = buttonMask;
    b.mouseButtonMask = mouseMask;
    b.code3 = kCode3;
    b.vendorId = kVid;
    b.productId = kPid;
    b.triggerId = triggerId;
    b.action = action;
    return b;
}

// block must hold at least 256 bytes. It is cleared, then the listed bytes are copied from its
// start; for example, {1, 2} leaves block[0] = 1, block[1] = 2 and the rest zero.
inline void SetData(std::uint8_t* block, std::initializer_list<std::uint8_t> bytes) {
    std::memset(block, 0, 256);
    std::size_t i = 0;
    for (std::uint8_t v : bytes) block[i++] = v;
}

// Trigger input of the test model: device buttons (state, changed).
inline amlib::TriggerInput DeviceButtons(std::uint32_t state, std::uint32_t changed) {
    amlib::TriggerInput in;
    in.deviceButtons = state;
    in.deviceChanged = changed;
    in.code3 = kCode3;
    in.vendorId = kVid;
    in.productId = kPid;
    return in;
}
// Keeps the device identity from DeviceButtons with no buttons held or changed, so only the key
// press and release fields vary.
inline amlib::TriggerInput Keys(std::uint8_t press, std::uint8_t release) {
    amlib::TriggerInput in = DeviceButtons(0, 0);
    in.keyPress = press;
    in.keyRelease = release;
    return in;
}
// Keeps the device identity with no device buttons, so only the mouse button state and changed
// masks vary.
inline amlib::TriggerInput MouseButtons(std::uint32_t state, std::uint32_t changed) {
    amlib::TriggerInput in = DeviceButtons(0, 0);
    in.mouseButtons = state;
    in.mouseChanged = changed;
    return in;
}

// ---- the client: records trigger events and answers `handled` ----
struct TriggerSeen {
    int triggerId;
    int pressed;
    bool operator==(const TriggerSeen&) const = default;
};
// Guards gSeen and the read of gHandled, so Seen can copy the list while Client may be appending
// to it.
inline std::mutex gClientLock;
inline std::vector<TriggerSeen> gSeen;
// Client writes this value into payload->handled for every trigger event.
inline int gHandled = 1;
// Optional hook that Client runs after releasing gClientLock, so the hook may call Seen without
// locking the non-recursive mutex twice.
inline void (*gInsideCallback)() = nullptr;

// Ignores every event type except AM_EVENT_TRIGGER. It expects each trigger event to arrive with
// handled 0 and both params 0, records the trigger id and pressed value, then answers with
// gHandled.
inline void AMLIB_CALL Client(AM_CALLBACK_EVENT e) {
    if (e.type != AM_EVENT_TRIGGER) return;
    auto* payload = static_cast<AM_TRIGGER_EVENT_DEF*>(e.data);
    EXPECT_EQ(payload->handled, 0);
    EXPECT_EQ(e.param1, 0);
    EXPECT_EQ(e.param2, 0);
    {
        std::lock_guard<std::mutex> lock(gClientLock);
        gSeen.push_back({payload->triggerId, payload->pressed});
        payload->handled = gHandled;
    }
    if (gInsideCallback) gInsideCallback();
}
inline std::vector<TriggerSeen> Seen() {
    std::lock_guard<std::mutex> lock(gClientLock);
    return gSeen;
}

// ---- the injected-input log ----
inline plat::InputEvent Key(std::uint16_t vk, bool down) {
    plat::KeyInput k;
    k.virtualKey = vk;
    k.flags = down ? 0 : 2;
    k.extraInfo = kMarker;
    return plat::InputEvent::Key(k);
}
inline std::vector<plat::InputEvent> Tap(std::uint16_t vk) { return {Key(vk, true), Key(vk, false)}; }
// Gives n press and release pairs in a row; n of zero or less gives an empty list.
inline std::vector<plat::InputEvent> Taps(std::uint16_t vk, int n) {
    std::vector<plat::InputEvent> out;
    for (int i = 0; i < n; ++i) out.insert(out.end(), {Key(vk, true), Key(vk, false)});
    return out;
}
inline plat::InputEvent Mouse(std::uint32_t flags, std::uint32_t data = 0) {
    plat::MouseInput m;
    m.flags = flags;
    m.mouseData = data;
    m.extraInfo = kMarker;
    return plat::InputEvent::Mouse(m);
}
// Each notch is 120 units of mouseData, and negative counts wrap in the unsigned cast: -1 gives
// 0xFFFFFF88.
inline plat::InputEvent Wheel(int notches) { return Mouse(0x0800, static_cast<std::uint32_t>(notches * 120)); }

using injected::Describe;
using injected::Same;

// Everything injected while `run` ran.
template <typename Run>
std::vector<plat::InputEvent> InjectedBy(Run run) {
    // The log position is taken before run, so only the events that run injected are returned.
    const std::size_t before = injected::Mark();
    run();
    return injected::Since(before);
}

// a is taken by value and extended, so expected sequences can be written as Tap(x) + Tap(y)
// without changing either operand.
inline std::vector<plat::InputEvent> operator+(std::vector<plat::InputEvent> a,
                                               const std::vector<plat::InputEvent>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace triggertest
