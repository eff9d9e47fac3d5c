/*
 * Turns raw mouse blocks into signed horizontal scroll steps. The tilt and wheel producers each
 * pick a direction and decide whether to step at all. AddScrollSteps then adds the step to the
 * accumulator in the shared library state and pulses the scroll worker's signal. LookUpDevice
 * copies a device record's identifying fields while holding the device list lock, so the tilt path
 * can read them later with no lock held.
 */
#include "devicelib/core/scroll_producers.h"

#include <mutex>

#include "devicelib/core/input_state.h"
#include "devicelib/core/library_state.h"
#include "devicelib/core/scroll_rules.h"
#include "devicelib/core/scroll_worker.h"
#include "devicelib/devices/device_list.h"

namespace amlib {

void AddScrollSteps(int count) {
    State().scrollAccumulator.fetch_add(count, std::memory_order_acq_rel);
    // The add must come before the pulse. A pulse that is skipped because one is already latched
    // still finds this step waiting in the accumulator.
    PulseScrollSignal();
}

KnownDevice LookUpDevice(const std::u16string& path) {
    KnownDevice d;
    std::lock_guard<std::mutex> hold(Lists().lock);
    const AM_ITEM_DEF* rec = FindByPathLocked(path.c_str(), 0);
    // When no record is found, the returned KnownDevice keeps uniqueId 0, which TiltProducer
    // treats as a device that is not listed.
    if (!rec) return d;
    d.uniqueId = rec->uniqueId;
    d.canPair = rec->ops.pairing != nullptr;
    d.kind = rec->type;
    d.code1 = rec->code1;
    d.code2 = rec->code2;
    d.code3 = rec->code3;
    d.firmwareRev = rec->firmwareRev;
    d.vendorId = rec->vendorId;
    d.productId = rec->productId;
    return d;
}

bool ForegroundIgnoresTilt(const std::u16string& foregroundClass, bool windows11) {
    for (const TiltIgnoreRule& r : TiltIgnoreRules())
        if ((windows11 || !r.windows11Only) && foregroundClass == r.foregroundClass) return true;
    return false;
}

void TiltProducer(const plat::RawMouse& mouse, const KnownDevice& device) {
    const int direction = mouse.buttonData < 0 ? -1 : 1;
    // The direction is taken from the sign of buttonData, so a zero value counts as +1 (right).
    // Unlisted devices never step.
    if (device.uniqueId == 0) return;
    const LibraryState& s = State();
    // A filter table means the host program chose its devices: their tilt
    // scrolls without the tilt switch. (The device itself is listed, so the
    // list is not empty.)
    if (s.tilt.load(std::memory_order_relaxed) != 1 && s.filterCount.load(std::memory_order_relaxed) <= 0) return;
    if (Input().foregroundHostsOtherProcess.load(std::memory_order_relaxed)) return;
    if (ForegroundIgnoresTilt(ForegroundClass(), s.windows11.load(std::memory_order_relaxed))) return;
    AddScrollSteps(direction);
}

void WheelProducer(const plat::RawMouse& mouse) {
    // A report without motion scrolls nowhere.
    if (mouse.buttonData == 0) return;
    // A positive buttonData (turning away from the user) gives -1, left; a negative one gives +1,
    // right.
    AddScrollSteps(mouse.buttonData > 0 ? -1 : 1);
}

}  // namespace amlib
