#include "devicelib/devices/insert.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "devicelib/core/library_state.h"
#include "devicelib/devices/container_ids.h"
#include "devicelib/devices/device_list.h"
#include "devicelib/devices/trigger_bindings.h"
#include "devicelib/util/text.h"
#include "platform/platform.h"

namespace amlib {
namespace {

// Spreads the vendor queries of parallel identification threads apart.
constexpr std::uint32_t kInsertPauseMs = 50;

struct ContainerCheck {
    bool duplicate = false;
    std::u16string supersededPath;
};

bool IsGeneric(const AM_ITEM_DEF& rec) { return rec.type == kGenericMouseType; }

// A generic record of a physical device that a family already lists is a
// duplicate; a family record takes the place of a listed generic one.
ContainerCheck CheckContainer(const DeviceLists& l, const AM_ITEM_DEF& rec) {
    ContainerCheck out;
    std::u16string mine, theirs;
    if (!LookupContainerId(ToLower(FieldText(rec.path)), mine)) return out;
    for (const AM_ITEM_DEF& listed : l.devices) {
        if (IsGeneric(listed) == IsGeneric(rec)) continue;
        if (!LookupContainerId(ToLower(FieldText(listed.path)), theirs) || theirs != mine) continue;
        if (IsGeneric(rec)) {
            out.duplicate = true;
        } else {
            out.supersededPath = FieldText(listed.path);
        }
        return out;
    }
    return out;
}

bool PathListed(const DeviceLists& l, const AM_ITEM_DEF& rec) {
    for (const AM_ITEM_DEF& listed : l.devices)
        if (SamePath(FieldText(listed.path), FieldText(rec.path))) return true;
    return false;
}

// A transmitter's logic record reaches its own firmware, EEPROM, button-mask,
// PC-index and LED operations through the device entries; receiver-only
// operations do not apply to it.
void MoveTxOperations(AM_OPERATIONS& ops) {
    ops.firmwareFile = ops.txFirmwareFile;
    ops.firmwareData = ops.txFirmwareData;
    ops.eepromWrite = ops.txEepromWrite;
    ops.eepromRead = ops.txEepromRead;
    ops.buttonMask = ops.txButtonMask;
    ops.pcIndex = ops.txPcIndex;
    ops.ledFlash = ops.txLedFlash;
    ops.rfTest = nullptr;
    ops.pairing = nullptr;
    ops.refresh = nullptr;
}

}  // namespace

AM_ITEM_DEF LogicRecord(const AM_ITEM_DEF& device, int slot) {
    AM_ITEM_DEF r = device;
    const AM_SLOT_DEF& s = device.slots[slot];
    r.txIndex = static_cast<std::uint8_t>(slot);
    r.uniqueId = device.uniqueId + static_cast<std::uint32_t>(slot);
    r.extraCode = s.bytes[5];
    if (slot == 0) return r;
    r.code3 = s.bytes[2];
    r.slotInfo = s.bytes[6];
    MoveTxOperations(r.ops);
    r.bufferA = new unsigned char[kTxBufferBytes]();
    r.bufferB = new unsigned char[kTxBufferBytes]();
    return r;
}

namespace {

std::vector<AM_ITEM_DEF> AppendLogicRecords(DeviceLists& l, const AM_ITEM_DEF& device) {
    std::vector<AM_ITEM_DEF> kept;
    for (int v = 0; v < kSlotCount; ++v) {
        if (v != 0 && !SlotInUse(device, v)) continue;
        l.logic.push_back(LogicRecord(device, v));
        kept.push_back(l.logic.back());
    }
    return kept;
}

struct InsertOutcome {
    bool appended = false;
    std::vector<AM_ITEM_DEF> logic;  // copies for event 1
    RemovedRecords superseded;
    ListEventTurn turn;  // the appended device's turn for events 0 and 1
};

std::atomic<void (*)(const AM_ITEM_DEF&)> g_listedObserver{nullptr};

InsertOutcome InsertLocked(AM_ITEM_DEF& rec) {
    DeviceLists& l = Lists();
    InsertOutcome out;
    std::lock_guard<std::mutex> lock(l.lock);
    const ContainerCheck check = CheckContainer(l, rec);
    // The generic detector's own "not listed yet" test is repeated here under
    // the lock, so two collections of one mouse identified at the same moment
    // still end as one record.
    // A family record takes the place of a generic record of the same
    // interface too: its path being listed is no duplicate then.
    const bool replacesSamePath = !check.supersededPath.empty() && SamePath(check.supersededPath, FieldText(rec.path));
    bool duplicate = check.duplicate || (PathListed(l, rec) && !replacesSamePath);
    if (IsGeneric(rec) && !duplicate) duplicate = FindByPathLocked(FieldText(rec.path).c_str(), 0) != nullptr;
    if (!duplicate) {
        rec.uniqueId = l.nextUniqueId < 10 ? 10 : l.nextUniqueId;
        l.nextUniqueId = rec.uniqueId + 10;
        l.devices.push_back(rec);
        NoteDevicesChangedLocked();
        out.appended = true;
    }
    if (!check.supersededPath.empty()) out.superseded = RemoveByPathLocked(check.supersededPath, true);
    if (out.appended) {
        out.logic = AppendLogicRecords(l, rec);
        out.turn = ListEventTurn::TakeLocked(FieldText(rec.path));
    }
    return out;
}

// Tells the device (and each paired transmitter) which buttons bindings of
// its model use; with none and a filter list, clears its mask. Called with the
// reprogramming lock held and the bindings read under it, after the device
// was listed: a registration either ran before and is in the bindings, or
// runs after and finds the device in the list.
void SendButtonMasks(const AM_ITEM_DEF& rec, const std::vector<TriggerBinding>& merged) {
    if (State().windowThreadMode.load(std::memory_order_relaxed) & kModeNoButtonMaskAtInsert) return;
    AM_OP_BUTTON_MASK op = rec.ops.buttonMask;
    if (!op) return;
    bool called = false;
    auto sendFor = [&](std::uint8_t modelCode) {
        if (const TriggerBinding* b = FirstMatchingBinding(merged, rec, modelCode)) {
            op(rec.uniqueId, b->buttonMask, 0, 0, modelCode);
            called = true;
        }
    };
    sendFor(rec.code3);
    for (int v = 1; v < kSlotCount; ++v)
        if (SlotInUse(rec, v)) sendFor(SlotModelCode(rec, v));
    if (!called && State().filterCount.load(std::memory_order_acquire) > 0) op(rec.uniqueId, 0, 0, 0, rec.code3);
}

void RaiseInsertEvents(AM_ITEM_DEF& rec, std::vector<AM_ITEM_DEF>& logic) {
    if (!HasCallback()) return;
    RaiseEvent(AM_EVENT_DEVICE_ADDED, &rec);
    for (AM_ITEM_DEF& r : logic) {
        if (r.txIndex >= 1) {
            char name[8];
            std::snprintf(name, sizeof name, "TX%d", r.txIndex);
            CopyToField(r.name, FromAscii(name));
        }
        RaiseEvent(AM_EVENT_LOGIC_ADDED, &r);
    }
}

}  // namespace

void SetListedObserverForTests(void (*observer)(const AM_ITEM_DEF& rec)) { g_listedObserver.store(observer); }

std::uint32_t InsertDevice(AM_ITEM_DEF& rec) {
    if (!IsGeneric(rec)) plat::SleepMs(kInsertPauseMs);
    InsertOutcome out = InsertLocked(rec);
    out.superseded.RaiseEventsAndFree();
    if (!out.appended) {
        MergedBindingsForInsert();  // still adds the bindings' mouse buttons to the combined mask
        FreeDeviceBuffers(rec);
        return rec.uniqueId;
    }
    if (auto observer = g_listedObserver.load()) observer(rec);
    {
        // The bindings are read only now that the device is listed, and under
        // the lock that registration holds from its table change until its
        // devices are reprogrammed: one of the two always sees the other.
        std::lock_guard<std::mutex> one(ReprogrammingLock());
        SendButtonMasks(rec, MergedBindingsForInsert());
    }
    out.turn.Wait();
    RaiseInsertEvents(rec, out.logic);
    out.turn.Done();
    return rec.uniqueId;
}

}  // namespace amlib
