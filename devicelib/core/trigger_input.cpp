#include "devicelib/core/trigger_input.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "devicelib/core/library_state.h"
#include "devicelib/devices/trigger_bindings.h"

namespace amlib {
namespace {

std::atomic<TriggerInputObserver> g_observer{nullptr};

constexpr std::uint8_t kActionConsume = 0;
constexpr std::uint8_t kActionReport = 0xFF;
constexpr std::uint8_t kActionChord = 21;

// What the matcher takes out of the table, so that the action and the
// client's callback run with no lock held.
struct Fired {
    std::uint8_t action = 0;
    std::uint16_t triggerId = 0;
    bool pressed = false;
    unsigned char data[sizeof(AM_TRIGGER_DEF::pressData)] = {};
};

bool Matches(const AM_TRIGGER_DEF& b, const TriggerInput& in) {
    if (b.code3 != in.code3 || b.vendorId != in.vendorId || b.productId != in.productId) return false;
    return (in.deviceChanged & b.buttonMask) != 0 || (in.mouseChanged & b.mouseButtonMask) != 0 ||
           (b.pressKey != 0 && b.pressKey == in.keyPress) || (b.releaseKey != 0 && b.releaseKey == in.keyRelease);
}

bool FiresAsPress(const AM_TRIGGER_DEF& b, const TriggerInput& in) {
    return (in.deviceButtons & b.buttonMask) != 0 || (in.mouseButtons & b.mouseButtonMask) != 0 ||
           (in.keyPress != 0 && in.keyPress == b.pressKey);
}

// Under the trigger lock: the first binding that matches, in registration
// order, with the data its action gets. The chord's toggle flips here, so
// two inputs never see the same bit.
bool TakeFirstMatch(const TriggerInput& in, Fired& out) {
    TriggerTable& t = Triggers();
    std::lock_guard<std::mutex> lock(t.lock);
    for (const AM_TRIGGER_DEF& b : t.bindings) {
        if (!Matches(b, in)) continue;
        out.action = b.action;
        out.triggerId = b.triggerId;
        out.pressed = FiresAsPress(b, in);
        bool usePressData = out.pressed;
        if (b.action == kActionChord) {
            if (out.pressed) t.keyToggle ^= 1;
            usePressData = t.keyToggle == 0;
        }
        std::memcpy(out.data, usePressData ? b.pressData : b.releaseData, sizeof out.data);
        return true;
    }
    return false;
}

}  // namespace

void FillTriggerIdentity(TriggerInput& in, const AM_ITEM_DEF& device) {
    in.kind = device.type;
    in.code3 = device.code3;
    in.code2 = device.code2;
    in.code1 = device.code1;
    in.vendorId = device.vendorId;
    in.productId = device.productId;
}

void SetTriggerInputObserverForTests(TriggerInputObserver observer) {
    g_observer.store(observer, std::memory_order_release);
}

int MatchTrigger(const TriggerInput& input) {
    if (TriggerInputObserver observe = g_observer.load(std::memory_order_acquire)) observe(input);
    if (!HasCallback()) return 0;
    Fired fired;
    if (!TakeFirstMatch(input, fired)) return 0;
    // The lock is released: the action and the client may take as long as
    // they like, and the client may change the bindings from its callback.
    switch (fired.action) {
    case kActionConsume:
        return 1;
    case kActionReport: {
        AM_TRIGGER_EVENT_DEF event = {};
        event.triggerId = fired.triggerId;
        event.pressed = fired.pressed ? 1 : 0;
        RaiseEvent(AM_EVENT_TRIGGER, &event);
        return event.handled != 0 ? 1 : 0;
    }
    default:
        AM_ExecuteAction(fired.action, fired.data, static_cast<int>(sizeof fired.data), fired.pressed ? 1 : 0);
        return 1;
    }
}

}  // namespace amlib
