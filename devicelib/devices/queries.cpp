// The exported device-list queries and the list-wide commands.
#include <cstring>
#include <thread>

#include "devicelib/amlib.h"
#include "devicelib/core/library_state.h"
#include "devicelib/devices/device_list.h"
#include "devicelib/devices/enumeration.h"
#include "platform/guarded.h"
#include "platform/platform.h"

using amlib::Lists;

namespace {

AM_ITEM_DEF Zero() {
    AM_ITEM_DEF rec;
    std::memset(&rec, 0, sizeof rec);
    return rec;
}

AM_ITEM_DEF CopyOrZero(const AM_ITEM_DEF* found) { return found ? *found : Zero(); }

AM_ITEM_DEF AtIndex(const std::vector<AM_ITEM_DEF>& list, unsigned index) {
    return index < list.size() ? list[index] : Zero();
}

}  // namespace

namespace amlib {

// One refresh thread for both who ask: the vendor report decoder (a status
// report asks the host to read the device again) and AM_RefreshInfo. The
// family's refresh reads the device and updates its list entry; the device's
// own logic record (txIndex 0) then takes a copy of the entry.
//
// The device-changed event and after it the logic-changed event are raised
// after the family's refresh has returned and the device list lock is
// released, from copies taken in one hold of that lock, because the client
// must see the refreshed record, and is never called under our lock. The
// logic-changed event is raised only while the device is still listed,
// because the logic record changes by taking the device's entry: with the
// device gone it holds nothing new. No lock is held while the family's
// refresh runs: it takes the device list lock itself to store what it read.
void StartRefreshThread(std::uint32_t uniqueId, AM_OP_REFRESH refresh) {
    if (!refresh) return;
    plat::RunDetached([uniqueId, refresh] {
        refresh(uniqueId);
        bool hasDevice = false, hasLogic = false;
        AM_ITEM_DEF device = Zero(), logic = Zero();
        {
            std::lock_guard<std::mutex> lock(Lists().lock);
            AM_ITEM_DEF* d = FindDeviceByUniqueIdLocked(uniqueId);
            AM_ITEM_DEF* g = FindLogicByUniqueIdLocked(uniqueId);
            if (d && g && d->txIndex == 0) *g = *d;
            if (d) hasDevice = true, device = *d;
            if (g) hasLogic = true, logic = *g;
        }
        // Copies: the list may change while the client reads them.
        if (hasDevice) RaiseEvent(AM_EVENT_DEVICE_CHANGED, &device);
        if (hasDevice && hasLogic) RaiseEvent(AM_EVENT_LOGIC_CHANGED, &logic);
    });
}

}  // namespace amlib

extern "C" {

AMLIB_API void AMLIB_CALL AM_FindAllDevice(void) try { amlib::StartEnumeration(); } catch (...) { plat::Contained(); }

AMLIB_API int AMLIB_CALL AM_GetDeviceCount(void) try {
    return amlib::DeviceCount();
} catch (...) {
    return plat::Contained(0);
}

AMLIB_API AM_ITEM_DEF AMLIB_CALL AM_GetDeviceInfoByIndex(unsigned int index) try {
    std::lock_guard<std::mutex> lock(Lists().lock);
    return AtIndex(Lists().devices, index);
} catch (...) {
    return plat::Contained(AM_ITEM_DEF{});
}

AMLIB_API AM_ITEM_DEF AMLIB_CALL AM_GetDeviceInfoByPath(const am_wchar* path) try {
    std::lock_guard<std::mutex> lock(Lists().lock);
    return CopyOrZero(amlib::FindByPathLocked(reinterpret_cast<const char16_t*>(path), 0));
} catch (...) {
    return plat::Contained(AM_ITEM_DEF{});
}

AMLIB_API AM_ITEM_DEF AMLIB_CALL AM_GetDeviceInfoByUinqueID(unsigned int uniqueId) try {
    std::lock_guard<std::mutex> lock(Lists().lock);
    const AM_ITEM_DEF* found = amlib::FindDeviceByUniqueIdLocked(uniqueId);
    if (!found) found = amlib::FindLogicByUniqueIdLocked(uniqueId);
    return CopyOrZero(found);
} catch (...) {
    return plat::Contained(AM_ITEM_DEF{});
}

AMLIB_API int AMLIB_CALL AM_GetDeviceLogicCount(void) try {
    std::lock_guard<std::mutex> lock(Lists().lock);
    return static_cast<int>(Lists().logic.size());
} catch (...) {
    return plat::Contained(0);
}

AMLIB_API AM_ITEM_DEF AMLIB_CALL AM_GetDeviceLogicInfoByIndex(unsigned int index) try {
    std::lock_guard<std::mutex> lock(Lists().lock);
    return AtIndex(Lists().logic, index);
} catch (...) {
    return plat::Contained(AM_ITEM_DEF{});
}

AMLIB_API AM_ITEM_DEF AMLIB_CALL AM_GetDeviceLogicInfoByUinqueID(unsigned int uniqueId) try {
    std::lock_guard<std::mutex> lock(Lists().lock);
    return CopyOrZero(amlib::FindLogicByUniqueIdLocked(uniqueId));
} catch (...) {
    return plat::Contained(AM_ITEM_DEF{});
}

AMLIB_API void AMLIB_CALL AM_RefreshInfo(void) try {
    std::lock_guard<std::recursive_mutex> command(amlib::State().commandLock);
    std::lock_guard<std::mutex> lock(Lists().lock);
    for (const AM_ITEM_DEF& rec : Lists().devices) {
        // Flag bit 0: a firmware upgrade owns the device for now.
        if (!rec.ops.refresh || (rec.flags & 1u)) continue;
        amlib::StartRefreshThread(rec.uniqueId, rec.ops.refresh);
    }
} catch (...) {
    plat::Contained();
}

AMLIB_API int AMLIB_CALL AM_RemoveTx(unsigned int uniqueId) try {
    std::lock_guard<std::recursive_mutex> command(amlib::State().commandLock);
    const AM_OP_REMOVE_TX op = AM_GetDeviceInfoByUinqueID(uniqueId).ops.removeTx;
    if (!op) return 0;
    op(uniqueId);
    return 1;
} catch (...) {
    return plat::Contained(0);
}

}  // extern "C"
