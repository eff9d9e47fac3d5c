// The producers of horizontal scroll steps. Every producer does the same two
// things: an interlocked add of its signed count to the scroll accumulator,
// then a pulse of the scroll signal. The raw-input thread never looks for
// windows: all searching and posting happens on the scroll worker.
#pragma once

#include <cstdint>

#include "platform/input.h"

namespace amlib {

// +1 scrolls right (more of the content's right side shows), -1 left.
void AddScrollSteps(int count);

// The facts about the device of a raw block that the input paths need.
struct KnownDevice {
    std::uint32_t uniqueId = 0;  // 0: not in the device list
    bool canPair = false;        // its family has a pairing operation
    std::uint32_t kind = 0;
    std::uint16_t code1 = 0, code2 = 0, code3 = 0, firmwareRev = 0;
    std::uint32_t vendorId = 0, productId = 0;
};
// Looks the device up by its interface path under the device list lock.
KnownDevice LookUpDevice(const std::u16string& path);

// The tilt of a raw mouse block that carries a horizontal wheel turn. Steps
// only for a listed device, while tilt is on (or a filter table is in use),
// and not while the foreground application is one that scrolls by itself or
// must not be scrolled.
void TiltProducer(const plat::RawMouse& mouse, const KnownDevice& device);

// The vertical wheel while the wheel function for horizontal scrolling is
// held: turning away from the user scrolls left, toward the user right.
void WheelProducer(const plat::RawMouse& mouse);

// Whether a tilt is ignored while this is the foreground class.
bool ForegroundIgnoresTilt(const std::u16string& foregroundClass, bool windows11);

}  // namespace amlib
