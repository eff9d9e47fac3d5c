/*
 * Builds the view of the trigger table that device insertion uses. MergedBindingsForInsert folds
 * the registered bindings into one per model under the trigger lock, and FirstMatchingBinding then
 * picks from that list by model code, vendor id and product id. The table and the reprogramming
 * mutex are allocated once and never freed.
 */
#include "devicelib/devices/trigger_bindings.h"

#include <cstring>

namespace amlib {

TriggerModel ModelOf(const AM_TRIGGER_DEF& def) {
    return {def.code3, def.code2, def.code1, def.vendorId, def.productId};
}

TriggerBinding::operator AM_TRIGGER_DEF() const {
    AM_TRIGGER_DEF def;
    std::memset(&def, 0, sizeof def);
    def.buttonMask = buttonMask;
    def.mouseButtonMask = mouseButtonMask;
    def.code3 = model.code3;
    def.code2 = model.code2;
    def.code1 = model.code1;
    def.vendorId = model.vendorId;
    def.productId = model.productId;
    return def;
}

TriggerTable& Triggers() {
    static TriggerTable& table = *new TriggerTable;  // outlives detached threads
    return table;
}

std::mutex& ReprogrammingLock() {
    static std::mutex* m = new std::mutex;  // outlives static destruction, like the table
    return *m;
}

std::vector<TriggerBinding> MergedBindingsForInsert() {
    TriggerTable& t = Triggers();
    std::vector<TriggerBinding> merged;
    std::lock_guard<std::mutex> lock(t.lock);
    for (const AM_TRIGGER_DEF& def : t.bindings) {
        // Added before the device-mask test, so a binding with only mouse buttons still reaches
        // the combined mask while being left out of the list.
        t.mouseButtonMask.fetch_or(def.mouseButtonMask, std::memory_order_relaxed);
        if (def.buttonMask == 0) continue;
        const TriggerBinding b{def.buttonMask, def.mouseButtonMask, ModelOf(def)};
        TriggerBinding* same = nullptr;
        for (TriggerBinding& m : merged)
            if (m.model == b.model) same = &m;
        if (same)
            same->buttonMask |= b.buttonMask;
        else
            merged.push_back(b);
    }
    return merged;
}

const TriggerBinding* FirstMatchingBinding(const std::vector<TriggerBinding>& merged, const AM_ITEM_DEF& rec,
                                           std::uint8_t modelCode) {
    for (const TriggerBinding& b : merged)
        if (b.model.code3 == modelCode && b.model.vendorId == rec.vendorId && b.model.productId == rec.productId)
            return &b;
    return nullptr;
}

}  // namespace amlib
