// The trigger table: every binding as the client registered it (after the
// side-button swap), in registration order. Registration, removal and the
// matcher live in presenter/trigger_table.cpp and core/trigger_input.cpp;
// device insertion reads each binding's button masks and model from here.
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

// A binding's model: fields code3, code2, code1, vendorId, productId.
TriggerModel ModelOf(const AM_TRIGGER_DEF& def);

// What insertion needs of a binding (the masks and the model). Converts to a
// full record with everything else 0, so tests can fill the table with it.
struct TriggerBinding {
    std::uint32_t buttonMask = 0;       // device buttons that fire it
    std::uint32_t mouseButtonMask = 0;  // logical mouse buttons that fire it
    TriggerModel model;
    operator AM_TRIGGER_DEF() const;
};

struct TriggerTable {
    std::mutex lock;
    std::vector<AM_TRIGGER_DEF> bindings;           // registration order; guarded by lock
    std::atomic<std::uint32_t> mouseButtonMask{0};  // OR of every binding's mouse mask
    int keyToggle = 0;  // the chord binding's alternating bit (all of them share it); guarded by lock
};

TriggerTable& Triggers();

// One registration, removal or insertion's button-mask sending at a time:
// held from a registration's table change until its devices are reprogrammed,
// and by an insertion while it reads the bindings and sends its masks. Taken
// before the trigger lock and before the device list lock; device operations
// are called under it.
std::mutex& ReprogrammingLock();

// Under the trigger lock: one binding per model with the OR of its device
// button masks (bindings without device buttons left out), and every
// binding's mouse mask added to the combined mask.
std::vector<TriggerBinding> MergedBindingsForInsert();

// The first merged binding for this model code of the record's device.
const TriggerBinding* FirstMatchingBinding(const std::vector<TriggerBinding>& merged, const AM_ITEM_DEF& rec,
                                           std::uint8_t modelCode);

}  // namespace amlib
