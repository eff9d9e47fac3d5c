// The device list and the logic list.
//
// Lock order: enumeration lock, device list lock, container-id map lock. The
// trigger lock is never held together with the device list lock. Events go to
// the client after the device list lock is released.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "devicelib/amlib.h"

namespace amlib {

constexpr std::uint32_t kGenericMouseType = 254;
constexpr int kSlotCount = 6;              // slot 0 is the device, 1..5 paired transmitters
constexpr std::size_t kTxBufferBytes = 16384;

// Path lookups without a scan of every record: kept with the device list,
// under its lock, rebuilt on the first lookup after the list (or the
// container-id map) changed. Defined in device_index.cpp.
struct PathIndex;

struct DeviceLists {
    DeviceLists();
    ~DeviceLists();
    std::mutex lock;  // guards both lists, nextUniqueId, generation and index
    std::vector<AM_ITEM_DEF> devices;
    std::vector<AM_ITEM_DEF> logic;
    std::uint32_t nextUniqueId = 0;  // never reset while the library is loaded
    // Bumped by every change of the device list's records or their order
    // (NoteDevicesChangedLocked); the index compares it, and the list's size,
    // with what it was built from.
    std::uint64_t generation = 0;
    std::unique_ptr<PathIndex> index;
};

// Whoever adds, removes or reorders device records, or changes a listed
// record's path, calls this under the device list lock.
void NoteDevicesChangedLocked();

DeviceLists& Lists();

// Slot byte meanings.
inline bool SlotInUse(const AM_ITEM_DEF& rec, int slot) { return rec.slots[slot].bytes[0] != 0; }
inline std::uint8_t SlotModelCode(const AM_ITEM_DEF& rec, int slot) { return rec.slots[slot].bytes[2]; }

// Buffers a record owns: a device record owns bufferA, bufferB and scratch;
// a transmitter's logic record owns its bufferA and bufferB; the logic
// record with txIndex 0 owns nothing.
// The buffers of a record that left the lists may still be read by an EEPROM
// access that copied the record before it left: they are freed at once only
// when no access runs, else when the last running one ends.
void FreeDeviceBuffers(AM_ITEM_DEF& rec);
void FreeLogicBuffers(AM_ITEM_DEF& rec);

// Held by whoever uses a copied record's buffers outside the device list
// lock; taken before the record is looked up.
class BufferUse {
public:
    BufferUse();
    BufferUse(const BufferUse&);
    BufferUse& operator=(const BufferUse&) = default;
    ~BufferUse();
};
int RetiredBuffersForTests();

// Under the device list lock: frees the owned buffers and empties both lists.
void ClearLists();

int DeviceCount();

// Pointers into the lists; the caller holds the device list lock.
AM_ITEM_DEF* FindDeviceByUniqueIdLocked(std::uint32_t uniqueId);
AM_ITEM_DEF* FindLogicByUniqueIdLocked(std::uint32_t uniqueId);

// The first device whose stored path equals `path` without regard to case
// (raw input and enumeration spell one path in different cases). The caller
// holds the device list lock.
AM_ITEM_DEF* FindBySamePathLocked(const std::u16string& path);

// The device that owns a path: the key shared by the collections of one
// device, then the container id, then (when non-zero) the unique id. Null for
// a path of 19 characters or fewer. The caller holds the device list lock.
AM_ITEM_DEF* FindByPathLocked(const char16_t* path, std::uint32_t uniqueId);
// The part of a lower-case interface path that every collection of one
// device shares; false when the path has none.
bool PathLookupKey(const std::u16string& lowerPath, std::u16string& key);
// The same answers by scanning every record, as a reference for the index's
// tests and benchmarks. The caller holds the device list lock.
AM_ITEM_DEF* FindByPathScanLocked(const char16_t* path, std::uint32_t uniqueId);
AM_ITEM_DEF* FindBySamePathScanLocked(const std::u16string& path);

// The events of a device's insertion and removal reach the client in the
// order its records changed, though they are raised after the device list
// lock is released: whoever changes the records of a path takes a turn for
// that path under the lock (TakeLocked) and raises its events in its turn
// (Wait, then Done). A device removed while its insertion is still raising
// "added" is reported "removed" after it, never before. Turns are per path,
// so a removal waits only behind a change of the same device. A turn waits
// on a condition, never as a lock held across the client's callback; an
// unfinished turn finishes when it is destroyed, so a later one never waits
// for ever.
class ListEventTurn {
public:
    ListEventTurn() = default;
    ListEventTurn(ListEventTurn&& other) noexcept;
    ListEventTurn& operator=(ListEventTurn&& other) noexcept;
    ListEventTurn(const ListEventTurn&) = delete;
    ListEventTurn& operator=(const ListEventTurn&) = delete;
    ~ListEventTurn();
    // The caller holds the device list lock.
    static ListEventTurn TakeLocked(const std::u16string& path);
    void Wait();  // until every earlier turn of the path is done
    void Done();

private:
    ListEventTurn(std::u16string key, std::uint64_t ticket) : key_(std::move(key)), ticket_(ticket), held_(true) {}
    std::u16string key_;
    std::uint64_t ticket_ = 0;
    bool held_ = false;
    bool waited_ = false;
};
// Threads now waiting for their turn, for tests that must know a change is
// holding its events back.
int ListEventTurnsWaitingForTests();

// Erases the device with this path (without regard to case) and, with
// alsoLogic, every logic record with it; raises kind 2 and then kind 3 per logic record, in list
// order, once no lock is held. RemoveByPathLocked is for a caller that holds
// the device list lock: it raises the events with RaiseEventsAndFree after
// unlocking.
struct RemovedRecords {
    bool hasDevice = false;
    AM_ITEM_DEF device{};
    std::vector<AM_ITEM_DEF> logic;
    ListEventTurn turn;  // taken when something was removed
    void RaiseEventsAndFree();
};
RemovedRecords RemoveByPathLocked(const std::u16string& path, bool alsoLogic);
void RemoveByPath(const std::u16string& path, bool alsoLogic);

// Refreshes one device on a thread of its own (nothing without an operation):
// the family's refresh, then the logic record follows the device's entry and
// events 6 and 7 are raised. For the report decoder and AM_RefreshInfo; it
// may be started under the device list lock, which the thread takes only
// after the family's refresh. Defined in queries.cpp.
void StartRefreshThread(std::uint32_t uniqueId, AM_OP_REFRESH refresh);

}  // namespace amlib
