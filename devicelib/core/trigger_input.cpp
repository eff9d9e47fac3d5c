#include "devicelib/core/trigger_input.h"

#include <atomic>

#include "devicelib/core/library_state.h"

namespace amlib {
namespace {
std::atomic<TriggerInputObserver> g_observer{nullptr};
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

// The trigger table is empty until bindings can be registered, so nothing is
// consumed yet.
int MatchTrigger(const TriggerInput& input) {
    if (TriggerInputObserver observe = g_observer.load(std::memory_order_acquire)) observe(input);
    if (!HasCallback()) return 0;
    return 0;
}

}  // namespace amlib
