#include "devicelib/devices/device_list.h"

#include <atomic>
#include <mutex>
#include <vector>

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

namespace {

std::atomic<int> g_bufferUsers{0};
std::mutex g_retiredLock;  // guards g_retired; nothing is taken under it
std::vector<unsigned char*> g_retired;

// Called after the record left the lists (under their lock or later), so a
// user that copies it afterwards cannot see these buffers; one that copied
// it before counted itself first.
void Retire(unsigned char* buffer) {
    if (!buffer) return;
    std::lock_guard<std::mutex> lock(g_retiredLock);
    if (g_bufferUsers.load() == 0)
        delete[] buffer;
    else
        g_retired.push_back(buffer);
}

}  // namespace

BufferUse::BufferUse() { g_bufferUsers.fetch_add(1); }
BufferUse::BufferUse(const BufferUse&) { g_bufferUsers.fetch_add(1); }

BufferUse::~BufferUse() {
    if (g_bufferUsers.fetch_sub(1) != 1) return;
    std::vector<unsigned char*> drop;
    {
        std::lock_guard<std::mutex> lock(g_retiredLock);
        if (g_bufferUsers.load() == 0) drop.swap(g_retired);
    }
    for (unsigned char* buffer : drop) delete[] buffer;
}

int RetiredBuffersForTests() {
    std::lock_guard<std::mutex> lock(g_retiredLock);
    return static_cast<int>(g_retired.size());
}

void FreeDeviceBuffers(AM_ITEM_DEF& rec) {
    Retire(rec.bufferA);
    Retire(rec.bufferB);
    Retire(rec.scratch);
    rec.bufferA = rec.bufferB = rec.scratch = nullptr;
}

void FreeLogicBuffers(AM_ITEM_DEF& rec) {
    if (rec.txIndex != 0) {
        Retire(rec.bufferA);
        Retire(rec.bufferB);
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
        if (!SamePath(FieldText(it->path), path)) continue;
        out.hasDevice = true;
        out.device = *it;
        FreeDeviceBuffers(*it);
        l.devices.erase(it);
        NoteDevicesChangedLocked();
        break;
    }
    if (alsoLogic) {
        for (auto it = l.logic.begin(); it != l.logic.end();) {
            if (SamePath(FieldText(it->path), path)) {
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
