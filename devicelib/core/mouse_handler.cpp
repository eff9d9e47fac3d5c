// The mouse handler, in its order: the library's own input is skipped; the
// device's name gives its record; the active-device notification; the tilt
// and the wheel functions; the move-function hand-off; pointer slow-down; and
// button transitions into trigger input, with re-injection of a bound button
// that no trigger took (the low-level hook swallowed its real click).
#include "devicelib/core/mouse_handler.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "devicelib/core/inject.h"
#include "devicelib/core/input_state.h"
#include "devicelib/core/library_state.h"
#include "devicelib/core/move_function.h"
#include "devicelib/core/scroll_producers.h"
#include "devicelib/core/trigger_input.h"
#include "devicelib/devices/trigger_bindings.h"
#include "platform/hidbus.h"

namespace amlib {
namespace {

constexpr std::size_t kNameChars = 1000;

// The block's device, looked up at most once per block.
class BlockDevice {
public:
    explicit BlockDevice(const std::u16string& path) : path_(path) {}
    const std::u16string& Path() const { return path_; }
    const KnownDevice& Known() {
        if (!known_) known_ = LookUpDevice(path_);
        return *known_;
    }

private:
    const std::u16string& path_;
    std::optional<KnownDevice> known_;
};

// The raw-input name with the Win32 prefix ("\??\" on some systems becomes
// "\\?\"); false only when the name does not fit its buffer. Input that
// another program injected has no device, so no name: it goes on with an
// empty path (an unlisted device with ids 0). Dropping it would lose a bound
// button's click, which the low-level hook has already swallowed, and the
// motion and wheel turns that slow-down or a wheel mode swallowed.
bool DevicePath(plat::RawDeviceHandle device, std::u16string& path) {
    path.clear();
    switch (plat::RawInputDeviceName(device, kNameChars, path)) {
    case plat::RawNameResult::TooLong: return false;
    case plat::RawNameResult::Unreadable: path.clear(); return true;
    case plat::RawNameResult::Ok: break;
    }
    if (path.size() > 2) path[1] = u'\\';
    return true;
}

void NotifyActiveDevice(BlockDevice& device) {
    if (!State().activeNotify.load(std::memory_order_relaxed)) return;
    const KnownDevice& d = device.Known();
    if (d.uniqueId == 0 || !d.canPair) return;
    RaiseEvent(AM_EVENT_ACTIVE_DEVICE, reinterpret_cast<void*>(static_cast<std::uintptr_t>(d.uniqueId)));
}

// The vertical wheel while a wheel-function trigger is held.
void WheelFunction(std::int16_t w, const plat::RawMouse& mouse) {
    InputState& in = Input();
    const int mode = in.wheelMode.load(std::memory_order_relaxed);
    switch (mode) {
    case 1:
        if (w != 0) TapKey(w > 0 ? kVkVolumeUp : kVkVolumeDown);
        break;
    case 2:
        if (w != 0) TapKey(w > 0 ? kVkPrior : kVkNext);
        break;
    case 3: WheelProducer(mouse); break;
    case 4:
        // One key per hold: the latch stays set until the trigger is pressed again.
        if (w != 0 && !in.wheelLatch.load(std::memory_order_relaxed)) {
            const bool reverse = in.wheelReverse.load(std::memory_order_relaxed) == 1;
            const bool back = reverse ? w > 0 : w < 0;
            TapKey(back ? kVkBrowserBack : kVkBrowserForward);
        }
        break;
    default: break;
    }
    if (mode != 0 && w != 0) in.wheelLatch.store(1, std::memory_order_relaxed);
}

struct Buttons {
    int changed = 0;
    int pressed = 0;
    int last = 0;          // logical bit of the last transition handled
    int lastPhysical = 0;  // the physical button that made it
    bool lastWasPress = false;
};

Buttons ButtonTransitions(std::uint16_t flags) {
    const bool swap = plat::MouseButtonsSwapped();
    struct Transition {
        std::uint16_t flag;
        int physical;
        bool press;
    };
    // In the order they are handled; the last one present is "the last button".
    static constexpr Transition kTransitions[] = {
        {plat::kRawLeftDown, kButtonPrimary, true},    {plat::kRawLeftUp, kButtonPrimary, false},
        {plat::kRawRightDown, kButtonSecondary, true}, {plat::kRawRightUp, kButtonSecondary, false},
        {plat::kRawMiddleDown, kButtonMiddle, true},   {plat::kRawMiddleUp, kButtonMiddle, false},
        {plat::kRawButton5Down, kButtonX2, true},      {plat::kRawButton5Up, kButtonX2, false},
        {plat::kRawButton4Down, kButtonX1, true},      {plat::kRawButton4Up, kButtonX1, false},
    };
    Buttons b;
    for (const Transition& t : kTransitions) {
        if (!(flags & t.flag)) continue;
        int logical = t.physical;
        if (swap && logical == kButtonPrimary)
            logical = kButtonSecondary;
        else if (swap && logical == kButtonSecondary)
            logical = kButtonPrimary;
        b.changed |= logical;
        if (t.press) b.pressed |= logical;
        b.last = logical;
        b.lastPhysical = t.physical;
        b.lastWasPress = t.press;
    }
    return b;
}

// Moves the pointer at 1/divisor of its speed: the hook swallows the real
// motion while slow-down is on, and the whole steps are injected here.
void SlowDown(const plat::RawMouse& mouse) {
    InputState& in = Input();
    if (mouse.flags != 0 || !in.slowdownActive.load(std::memory_order_relaxed)) return;
    int divisor = in.slowdownDivisor.load(std::memory_order_relaxed);
    if (divisor < 1) {
        // A factor below 1 would stop or reverse the pointer.
        divisor = 1;
        in.slowdownDivisor.store(divisor, std::memory_order_relaxed);
    }
    const auto step = [divisor](std::atomic<int>& remainder, std::int32_t motion) {
        std::int64_t r = static_cast<std::int64_t>(remainder.load(std::memory_order_relaxed)) + motion;
        std::int64_t s = 0;
        if (r <= -divisor || r >= divisor) {
            s = r / divisor;
            s = std::clamp<std::int64_t>(s, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
            r -= s * divisor;
        }
        remainder.store(static_cast<int>(std::clamp<std::int64_t>(r, -divisor + 1, divisor - 1)),
                        std::memory_order_relaxed);
        return static_cast<int>(s);
    };
    const int dx = step(in.slowdownRemainderX, mouse.lastX);
    const int dy = step(in.slowdownRemainderY, mouse.lastY);
    if (dx != 0 || dy != 0) InjectRelativeMove(dx, dy);
}

// Vendor and product ids read from the device itself (an unlisted mouse);
// 0 when it cannot be opened or the input came from no device.
void ReadIdsFromDevice(const std::u16string& path, TriggerInput& input) {
    if (path.empty()) return;
    plat::HidBus& bus = plat::ActiveHidBus();
    std::uint32_t error = 0;
    plat::HidHandle h = bus.Open(path.c_str(), plat::OpenMode::Query, &error);
    if (!h) return;
    plat::HidAttributes attributes;
    if (bus.GetAttributes(h, attributes)) {
        input.vendorId = attributes.vendorId;
        input.productId = attributes.productId;
    }
    bus.Close(h);
}

void ButtonsToTrigger(const Buttons& b, BlockDevice& device) {
    const std::uint32_t mask = Triggers().mouseButtonMask.load(std::memory_order_acquire);
    TriggerInput input;
    input.mouseButtons = static_cast<std::uint32_t>(b.pressed) & mask;
    input.mouseChanged = static_cast<std::uint32_t>(b.changed);
    const KnownDevice& d = device.Known();
    if (d.uniqueId != 0) {
        input.kind = d.kind;
        input.code1 = d.code1;
        input.code2 = d.code2;
        input.code3 = d.code3;
        input.vendorId = d.vendorId;
        input.productId = d.productId;
    } else {
        ReadIdsFromDevice(device.Path(), input);
    }
    if (MatchTrigger(input) == 1) return;
    // The system swaps injected buttons as it swaps real ones, so the
    // physical button is injected again: the click means what it meant.
    if (static_cast<std::uint32_t>(b.last) & mask) ReinjectButtons(b.lastPhysical, b.lastWasPress);
}

}  // namespace

void HandleRawMouse(const plat::RawInputBlock& block) {
    const plat::RawMouse& mouse = block.mouse;
    if (mouse.extraInfo == kInjectedInputMarker) return;
    std::u16string path;
    if (!DevicePath(block.device, path)) return;
    BlockDevice device(path);

    NotifyActiveDevice(device);

    if (mouse.buttonFlags & plat::kRawHWheel)
        TiltProducer(mouse, device.Known());
    else if (mouse.buttonFlags & plat::kRawWheel)
        WheelFunction(mouse.buttonData, mouse);

    if ((mouse.lastX != 0 || mouse.lastY != 0) && Input().moveFunction.load(std::memory_order_relaxed))
        HandMotionToMoveFunction(mouse.lastX, mouse.lastY);

    const Buttons buttons = ButtonTransitions(mouse.buttonFlags);
    SlowDown(mouse);
    if (buttons.changed) ButtonsToTrigger(buttons, device);
}

}  // namespace amlib
