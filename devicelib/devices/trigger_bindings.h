// The part of the trigger table that device insertion reads: each binding's
// button masks and its model. The trigger module owns the table and fills it;
// until then it is empty and insertion only sends the default mask.
//
// Lock: the trigger lock guards the table and the combined mouse-button mask.
// It is never held together with the device list lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "devicelib/amlib.h"

namespace amlib {

struct TriggerModel {
    std::uint16_t code3 = 0;
    std::uint16_t code2 = 0;
    std::uint16_t code1 = 0;
    std::uint32_t vendorId = 0;
    std::uint32_t productId = 0;
    bool operator==(const TriggerModel&) const = default;
};

struct TriggerBinding {
    std::uint32_t buttonMask = 0;       // device buttons that fire it
    std::uint32_t mouseButtonMask = 0;  // logical mouse buttons that fire it
    TriggerModel model;
};

struct TriggerTable {
    std::mutex lock;
    std::vector<TriggerBinding> bindings;      // registration order
    std::atomic<std::uint32_t> mouseButtonMask{0};  // OR of every binding's mouse mask
};

TriggerTable& Triggers();

// Under the trigger lock: one binding per model with the OR of its device
// button masks (bindings without device buttons left out), and every
// binding's mouse mask added to the combined mask.
std::vector<TriggerBinding> MergedBindingsForInsert();

// The first merged binding for this model code of the record's device.
const TriggerBinding* FirstMatchingBinding(const std::vector<TriggerBinding>& merged, const AM_ITEM_DEF& rec,
                                           std::uint8_t modelCode);

}  // namespace amlib
