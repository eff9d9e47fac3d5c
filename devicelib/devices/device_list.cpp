#include "devicelib/devices/device_list.h"

#include "devicelib/core/library_state.h"
#include "devicelib/devices/device_index.h"
#include "devicelib/util/text.h"

namespace amlib {

DeviceLists::DeviceLists() = default;
DeviceLists::~DeviceLists() = default;

void NoteDevicesChangedLocked() { ++Lists().generation; }

DeviceLists& Lists() {
    static DeviceLists& lists = *new DeviceLists;  // outlives detached threads
    return lists;
}

void FreeDeviceBuffers(AM_ITEM_DEF& rec) {
    delete[] rec.bufferA;
    delete[] rec.bufferB;
    delete[] rec.scratch;
    rec.bufferA = rec.bufferB = rec.scratch = nullptr;
}

void FreeLogicBuffers(AM_ITEM_DEF& rec) {
    if (rec.txIndex != 0) {
        delete[] rec.bufferA;
        delete[] rec.bufferB;
    }
    rec.bufferA = rec.bufferB = rec.scratch = nullptr;
}

void ClearLists() {
    DeviceLists& l = Lists();
    std::lock_guard<std::mutex> lock(l.lock);
    for (AM_ITEM_DEF& rec : l.devices) FreeDeviceBuffers(rec);
    for (AM_ITEM_DEF& rec : l.logic) FreeLogicBuffers(rec);
    l.devices.clear();
    l.logic.clear();
    NoteDevicesChangedLocked();
}

AM_ITEM_DEF* FindDeviceByUniqueIdLocked(std::uint32_t uniqueId) {
    for (AM_ITEM_DEF& rec : Lists().devices)
        if (rec.uniqueId == uniqueId) return &rec;
    return nullptr;
}

AM_ITEM_DEF* FindLogicByUniqueIdLocked(std::uint32_t uniqueId) {
    for (AM_ITEM_DEF& rec : Lists().logic)
        if (rec.uniqueId == uniqueId) return &rec;
    return nullptr;
}

int DeviceCount() {
    DeviceLists& l = Lists();
    std::lock_guard<std::mutex> lock(l.lock);
    return static_cast<int>(l.devices.size());
}

RemovedRecords RemoveByPathLocked(const std::u16string& path, bool alsoLogic) {
    DeviceLists& l = Lists();
    RemovedRecords out;
    for (auto it = l.devices.begin(); it != l.devices.end(); ++it) {
        if (FieldText(it->path) != path) continue;
        out.hasDevice = true;
        out.device = *it;
        FreeDeviceBuffers(*it);
        l.devices.erase(it);
        NoteDevicesChangedLocked();
        break;
    }
    if (alsoLogic) {
        for (auto it = l.logic.begin(); it != l.logic.end();) {
            if (FieldText(it->path) == path) {
                out.logic.push_back(*it);
                it = l.logic.erase(it);
            } else {
                ++it;
            }
        }
    }
    // The removed device's copy must not point at freed memory.
    out.device.bufferA = out.device.bufferB = out.device.scratch = nullptr;
    for (AM_ITEM_DEF& rec : out.logic) {
        rec.scratch = nullptr;  // shared with the device record, freed above
        if (rec.txIndex == 0) rec.bufferA = rec.bufferB = nullptr;
    }
    return out;
}

void RemovedRecords::RaiseEventsAndFree() {
    if (hasDevice) RaiseEvent(AM_EVENT_DEVICE_REMOVED, &device);
    for (AM_ITEM_DEF& rec : logic) {
        RaiseEvent(AM_EVENT_LOGIC_REMOVED, &rec);
        FreeLogicBuffers(rec);
    }
    logic.clear();
}

void RemoveByPath(const std::u16string& path, bool alsoLogic) {
    RemovedRecords removed;
    {
        std::lock_guard<std::mutex> lock(Lists().lock);
        removed = RemoveByPathLocked(path, alsoLogic);
    }
    removed.RaiseEventsAndFree();
}

}  // namespace amlib
