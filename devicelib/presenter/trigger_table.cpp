// The trigger table's exported operations: registration, removal and
// clearing, and the reprogramming of the devices of a binding's model so
// they report the bound buttons (button-mask and state operations).
//
// Locks: the table changes under the trigger lock; the devices to reprogram
// are chosen under the device list lock after the trigger lock is released;
// the device operations run with neither held (they look their device up by
// unique id and take the device list lock themselves). One registration or
// removal runs at a time (the reprogramming lock, taken first), so two
// clients' calls cannot leave a device with the older of two masks; an
// insertion sends its masks under the same lock, after its device is listed,
// so a registration and an insertion at the same moment always see each
// other.
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include "devicelib/amlib.h"
#include "devicelib/devices/device_list.h"
#include "devicelib/devices/trigger_bindings.h"
#include "platform/guarded.h"

namespace {

using amlib::TriggerModel;

// Press keys that stand for a device setting rather than a key: while a
// binding of the model with one of them has an action other than "report",
// the model's devices get the flag bit set through their state operation.
constexpr std::uint8_t kKeyFlag4 = 0xFA;
constexpr std::uint8_t kKeyFlag2 = 0xFC;
constexpr std::uint8_t kFlagOfKeyFA = 4;
constexpr std::uint8_t kFlagOfKeyFC = 2;
constexpr std::uint8_t kActionReport = 0xFF;

constexpr std::uint32_t kFirstSideButton = 8;
constexpr std::uint32_t kSecondSideButton = 16;

void SwapSideButtons(AM_TRIGGER_DEF& b) {
    if (!b.swapSideButtons) return;
    if (b.buttonMask == kFirstSideButton)
        b.buttonMask = kSecondSideButton;
    else if (b.buttonMask == kSecondSideButton)
        b.buttonMask = kFirstSideButton;
}

bool SameIdentity(const AM_TRIGGER_DEF& a, const AM_TRIGGER_DEF& b, bool compareMouseMask) {
    return a.buttonMask == b.buttonMask && (!compareMouseMask || a.mouseButtonMask == b.mouseButtonMask) &&
           amlib::ModelOf(a) == amlib::ModelOf(b) && a.pressKey == b.pressKey && a.releaseKey == b.releaseKey;
}

struct ModelFlags {
    TriggerModel model;
    std::uint8_t flags = 0;
};
struct ModelMask {
    TriggerModel model;
    std::uint32_t mask = 0;
};

template <typename Entry>
Entry& EntryOf(std::vector<Entry>& list, const TriggerModel& model) {
    for (Entry& e : list)
        if (e.model == model) return e;
    list.push_back(Entry{model});
    return list.back();
}

// Later bindings override earlier ones for the same bit.
std::vector<ModelFlags> FlagList(const std::vector<AM_TRIGGER_DEF>& bindings) {
    std::vector<ModelFlags> list;
    for (const AM_TRIGGER_DEF& b : bindings) {
        std::uint8_t bit = 0;
        if (b.pressKey == kKeyFlag4) bit = kFlagOfKeyFA;
        if (b.pressKey == kKeyFlag2) bit = kFlagOfKeyFC;
        if (!bit) continue;
        ModelFlags& e = EntryOf(list, amlib::ModelOf(b));
        if (b.action != kActionReport)
            e.flags |= bit;
        else
            e.flags &= static_cast<std::uint8_t>(~bit);
    }
    return list;
}

std::vector<ModelMask> MaskList(const std::vector<AM_TRIGGER_DEF>& bindings) {
    std::vector<ModelMask> list;
    for (const AM_TRIGGER_DEF& b : bindings)
        if (b.buttonMask != 0) EntryOf(list, amlib::ModelOf(b)).mask |= b.buttonMask;
    return list;
}

std::uint32_t MouseMaskOf(const std::vector<AM_TRIGGER_DEF>& bindings) {
    std::uint32_t mask = 0;
    for (const AM_TRIGGER_DEF& b : bindings) mask |= b.mouseButtonMask;
    return mask;
}

// What the table says about one model, taken under the trigger lock.
struct ModelSettings {
    bool hasMask = false;
    std::uint32_t mask = 0;
    bool hasFlags = false;
    std::uint8_t flags = 0;
};

// Called under the trigger lock once the table has its new content.
ModelSettings SettleTableLocked(amlib::TriggerTable& t, const TriggerModel& model) {
    t.mouseButtonMask.store(MouseMaskOf(t.bindings), std::memory_order_release);
    ModelSettings s;
    for (const ModelMask& e : MaskList(t.bindings))
        if (e.model == model) s.hasMask = true, s.mask = e.mask;
    for (const ModelFlags& e : FlagList(t.bindings))
        if (e.model == model) s.hasFlags = true, s.flags = e.flags;
    return s;
}

// ---- reprogramming ----

struct DeviceCall {
    AM_OP_BUTTON_MASK mask = nullptr;  // either this
    AM_OP_STATE state = nullptr;       // or this
    std::uint32_t uniqueId = 0;
    std::uint32_t value = 0;           // mask or state
    std::uint8_t modelCode = 0;        // the button mask's model: the device's code3 or a slot's
};

bool DeviceOfModel(const AM_ITEM_DEF& d, const TriggerModel& m) {
    return d.code3 == m.code3 && d.code2 == m.code2 && d.code1 == m.code1 && d.vendorId == m.vendorId &&
           d.productId == m.productId;
}

// The button-mask calls for every listed device of the model and each of its
// paired transmitters (slots 1 to 5 in use) of the same model code.
void AddMaskCallsLocked(std::vector<DeviceCall>& calls, const TriggerModel& model, std::uint32_t mask) {
    for (const AM_ITEM_DEF& d : amlib::Lists().devices) {
        if (!DeviceOfModel(d, model) || !d.ops.buttonMask) continue;
        calls.push_back({d.ops.buttonMask, nullptr, d.uniqueId, mask, d.code3});
        for (int slot = 1; slot < amlib::kSlotCount; ++slot)
            if (amlib::SlotInUse(d, slot) && amlib::SlotModelCode(d, slot) == model.code3)
                calls.push_back({d.ops.buttonMask, nullptr, d.uniqueId, mask, amlib::SlotModelCode(d, slot)});
    }
}

void AddStateCallsLocked(std::vector<DeviceCall>& calls, const TriggerModel& model, std::uint8_t flags) {
    for (const AM_ITEM_DEF& d : amlib::Lists().devices)
        if (DeviceOfModel(d, model) && d.ops.state) calls.push_back({nullptr, d.ops.state, d.uniqueId, flags, 0});
}

void Run(const std::vector<DeviceCall>& calls) {
    for (const DeviceCall& c : calls) {
        if (c.mask) c.mask(c.uniqueId, c.value, 0, 0, c.modelCode);
        if (c.state) c.state(c.uniqueId, c.value);
    }
}

// Pushes the model's merged mask and device flags to its devices; `clearFirst`
// (removal) first clears the mask and the state of every device of the model.
void Reprogram(const TriggerModel& model, const ModelSettings& s, bool clearFirst) {
    std::vector<DeviceCall> calls;
    {
        std::lock_guard<std::mutex> lock(amlib::Lists().lock);
        if (clearFirst) {
            AddMaskCallsLocked(calls, model, 0);
            AddStateCallsLocked(calls, model, 0);
        }
        if (s.hasMask) AddMaskCallsLocked(calls, model, s.mask);
        if (s.hasFlags) AddStateCallsLocked(calls, model, s.flags);
    }
    Run(calls);
}

// One change of the table for the binding's model: taken under the
// reprogramming lock, the binding's side buttons swapped as the table keeps
// them, `change(table, binding)` applied under the trigger lock, and the
// model's devices then reprogrammed from what the table holds (`clearFirst`:
// cleared before, as a removal needs).
template <typename Change>
void ChangeModel(AM_TRIGGER_DEF binding, bool clearFirst, Change change) {
    std::lock_guard<std::mutex> one(amlib::ReprogrammingLock());
    amlib::TriggerTable& t = amlib::Triggers();
    SwapSideButtons(binding);
    const TriggerModel model = amlib::ModelOf(binding);
    ModelSettings settings;
    {
        std::lock_guard<std::mutex> lock(t.lock);
        change(t, binding);
        settings = SettleTableLocked(t, model);
    }
    Reprogram(model, settings, clearFirst);
}

}  // namespace

extern "C" {

AMLIB_API int AMLIB_CALL AM_SetTriggerEvent(AM_TRIGGER_DEF binding) try {
    ChangeModel(binding, false, [](amlib::TriggerTable& t, const AM_TRIGGER_DEF& wanted) {
        AM_TRIGGER_DEF* same = nullptr;
        for (AM_TRIGGER_DEF& b : t.bindings)
            if (!same && SameIdentity(b, wanted, true)) same = &b;
        if (same) {
            // The swap flag, the device flags and the two bytes before the action stay.
            same->triggerId = wanted.triggerId;
            same->action = wanted.action;
            std::memcpy(same->actionExtra, wanted.actionExtra, sizeof same->actionExtra);
            std::memcpy(same->pressData, wanted.pressData, sizeof same->pressData);
            std::memcpy(same->releaseData, wanted.releaseData, sizeof same->releaseData);
        } else {
            t.bindings.push_back(wanted);
        }
    });
    return 1;
} catch (...) {
    return plat::Contained(0);
}

AMLIB_API void AMLIB_CALL AM_RemoveModelTriggerEvent(AM_TRIGGER_DEF binding) try {
    ChangeModel(binding, true, [](amlib::TriggerTable& t, const AM_TRIGGER_DEF& gone) {
        std::erase_if(t.bindings, [&](const AM_TRIGGER_DEF& b) { return SameIdentity(b, gone, false); });
    });
} catch (...) {
    plat::Contained();
}

AMLIB_API void AMLIB_CALL AM_ClearAllTriggerEvent(void) try {
    amlib::TriggerTable& t = amlib::Triggers();
    std::lock_guard<std::mutex> lock(t.lock);
    t.mouseButtonMask.store(0, std::memory_order_release);
} catch (...) {
    plat::Contained();
}

}  // extern "C"
