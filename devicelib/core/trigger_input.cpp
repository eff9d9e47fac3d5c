#include "devicelib/core/trigger_input.h"

#include "devicelib/core/library_state.h"

namespace amlib {

void FillTriggerIdentity(TriggerInput& in, const AM_ITEM_DEF& device) {
    in.kind = device.type;
    in.code3 = device.code3;
    in.code2 = device.code2;
    in.code1 = device.code1;
    in.firmwareRev = device.firmwareRev;
    in.vendorId = device.vendorId;
    in.productId = device.productId;
}

// The trigger table is empty until bindings can be registered, so nothing is
// consumed yet.
int MatchTrigger(const TriggerInput&) {
    if (!HasCallback()) return 0;
    return 0;
}

}  // namespace amlib
