// The trigger input record: what the raw-input decoder and the mouse handler
// hand to the trigger matcher for every button or key change of a device.
#pragma once

#include <cstddef>
#include <cstdint>

#include "devicelib/amlib.h"

namespace amlib {

#pragma pack(push, 1)
struct TriggerInput {
    std::uint32_t deviceButtons = 0;   // device buttons now held (vendor reports)
    std::uint32_t deviceChanged = 0;   // device buttons that changed
    std::uint32_t mouseButtons = 0;    // logical mouse buttons now held
    std::uint32_t mouseChanged = 0;    // logical mouse buttons that changed
    std::uint32_t kind = 0;            // the device's record kind; not read by the matcher
    std::uint16_t code3 = 0;           // model code: the matcher compares it
    std::uint16_t code2 = 0;           // not read by the matcher
    std::uint16_t code1 = 0;           // not read by the matcher
    std::uint16_t spare = 0;           // not read by the matcher; always 0
    std::uint32_t vendorId = 0;
    std::uint32_t productId = 0;
    std::uint8_t keyPress = 0;         // key code just pressed (0 none)
    std::uint8_t keyRelease = 0;       // key code just released (0 none)
    std::uint8_t reserved[2] = {};
};
#pragma pack(pop)
static_assert(sizeof(TriggerInput) == 40, "trigger input record is 40 bytes");
static_assert(offsetof(TriggerInput, kind) == 16 && offsetof(TriggerInput, code3) == 20 &&
                  offsetof(TriggerInput, code2) == 22 && offsetof(TriggerInput, code1) == 24 &&
                  offsetof(TriggerInput, vendorId) == 28 && offsetof(TriggerInput, productId) == 32 &&
                  offsetof(TriggerInput, keyPress) == 36 && offsetof(TriggerInput, keyRelease) == 37,
              "trigger input record offsets");

// Fills the identification fields from a device record.
void FillTriggerIdentity(TriggerInput& in, const AM_ITEM_DEF& device);

// The trigger matcher: 1 when a binding consumed the input, else 0. Returns 0
// at once when no client callback is set. The first matching binding in
// registration order wins; its action (or the client's trigger event) runs
// after the trigger lock is released, on a copy of its data.
int MatchTrigger(const TriggerInput& input);

// For tests only: sees every record handed to the matcher, on the caller's
// thread, before the matcher looks at it. Null (the default) in the library.
using TriggerInputObserver = void (*)(const TriggerInput& input);
void SetTriggerInputObserverForTests(TriggerInputObserver observer);

}  // namespace amlib
