// The device list and the logic list.
//
// Lock order: enumeration lock, device list lock, container-id map lock. The
// trigger lock is never held together with the device list lock. Events go to
// the client after the device list lock is released.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "devicelib/amlib.h"

namespace amlib {

struct DeviceLists {
    std::mutex lock;  // guards both lists
    std::vector<AM_ITEM_DEF> devices;
    std::vector<AM_ITEM_DEF> logic;
};

DeviceLists& Lists();

// Buffers a record owns: a device record owns bufferA, bufferB and scratch;
// a transmitter's logic record owns its bufferA and bufferB; the logic
// record with txIndex 0 owns nothing.
void FreeDeviceBuffers(AM_ITEM_DEF& rec);
void FreeLogicBuffers(AM_ITEM_DEF& rec);

// Under the device list lock: frees the owned buffers and empties both lists.
void ClearLists();

int DeviceCount();

// Erases the device with exactly this path and, with alsoLogic, every logic
// record with it; raises kind 2 and then kind 3 per logic record, in list
// order, once no lock is held. RemoveByPathLocked is for a caller that holds
// the device list lock: it raises the events with RaiseEventsAndFree after
// unlocking.
struct RemovedRecords {
    bool hasDevice = false;
    AM_ITEM_DEF device{};
    std::vector<AM_ITEM_DEF> logic;
    void RaiseEventsAndFree();
};
RemovedRecords RemoveByPathLocked(const std::u16string& path, bool alsoLogic);
void RemoveByPath(const std::u16string& path, bool alsoLogic);

}  // namespace amlib
