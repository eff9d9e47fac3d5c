#include "devicelib/devices/device_list.h"

#include <atomic>
#include <condition_variable>
#include <map>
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

namespace {

// The event turns of each path (lower case): `next` is the ticket the next
// change takes, `served` counts the turns done; an entry leaves the map once
// every turn it handed out is done. Nothing is taken under g_turnLock and the
// client is never called with it held.
struct PathTurns {
    std::uint64_t next = 0;
    std::uint64_t served = 0;
};
std::mutex g_turnLock;
std::condition_variable g_turnDone;
std::map<std::u16string, PathTurns> g_turns;  // guarded by g_turnLock
int g_turnsWaiting = 0;                      // guarded by g_turnLock

}  // namespace

ListEventTurn ListEventTurn::TakeLocked(const std::u16string& path) {
    std::u16string key = PathKey(path);  // one device, whichever spelling names it
    std::lock_guard<std::mutex> lock(g_turnLock);
    const std::uint64_t ticket = g_turns[key].next++;
    return ListEventTurn(std::move(key), ticket);
}

ListEventTurn::ListEventTurn(ListEventTurn&& other) noexcept
    : key_(std::move(other.key_)), ticket_(other.ticket_), held_(other.held_), waited_(other.waited_) {
    other.held_ = false;
}

ListEventTurn& ListEventTurn::operator=(ListEventTurn&& other) noexcept {
    if (this != &other) {
        if (held_) Done();
        key_ = std::move(other.key_);
        ticket_ = other.ticket_;
        held_ = other.held_;
        waited_ = other.waited_;
        other.held_ = false;
    }
    return *this;
}

ListEventTurn::~ListEventTurn() {
    if (held_) Done();
}

void ListEventTurn::Wait() {
    if (!held_ || waited_) return;
    std::unique_lock<std::mutex> lock(g_turnLock);
    ++g_turnsWaiting;
    g_turnDone.wait(lock, [&] { return g_turns[key_].served == ticket_; });
    --g_turnsWaiting;
    waited_ = true;
}

void ListEventTurn::Done() {
    if (!held_) return;
    Wait();
    {
        std::lock_guard<std::mutex> lock(g_turnLock);
        auto it = g_turns.find(key_);
        if (++it->second.served == it->second.next) g_turns.erase(it);
        held_ = false;
    }
    g_turnDone.notify_all();
}

int ListEventTurnsWaitingForTests() {
    std::lock_guard<std::mutex> lock(g_turnLock);
    return g_turnsWaiting;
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
    if (out.hasDevice || !out.logic.empty()) out.turn = ListEventTurn::TakeLocked(path);
    // The removed device's copy must not point at freed memory.
    out.device.bufferA = out.device.bufferB = out.device.scratch = nullptr;
    for (AM_ITEM_DEF& rec : out.logic) {
        rec.scratch = nullptr;  // shared with the device record, freed above
        if (rec.txIndex == 0) rec.bufferA = rec.bufferB = nullptr;
    }
    return out;
}

void RemovedRecords::RaiseEventsAndFree() {
    turn.Wait();
    if (hasDevice) RaiseEvent(AM_EVENT_DEVICE_REMOVED, &device);
    for (AM_ITEM_DEF& rec : logic) {
        RaiseEvent(AM_EVENT_LOGIC_REMOVED, &rec);
        FreeLogicBuffers(rec);
    }
    logic.clear();
    turn.Done();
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
