#include "devicelib/devices/trigger_bindings.h"

namespace amlib {

TriggerTable& Triggers() {
    static TriggerTable& table = *new TriggerTable;  // outlives detached threads
    return table;
}

std::vector<TriggerBinding> MergedBindingsForInsert() {
    TriggerTable& t = Triggers();
    std::vector<TriggerBinding> merged;
    std::lock_guard<std::mutex> lock(t.lock);
    for (const TriggerBinding& b : t.bindings) {
        t.mouseButtonMask.fetch_or(b.mouseButtonMask, std::memory_order_relaxed);
        if (b.buttonMask == 0) continue;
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
