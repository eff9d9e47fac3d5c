// Family R: the receiver's 33-byte report 0 with marker 0xFD. The low five
// bits of r[2] say what it is (0x10 the receiver's own status, 0x0E and 0x0F
// a transmitter's); the top three bits carry the transmitter slot. r[6] says
// what to do with it.
#include <atomic>
#include <mutex>

#include "devicelib/core/library_state.h"
#include "devicelib/core/report_common.h"
#include "devicelib/core/scroll_worker.h"
#include "devicelib/devices/device_index.h"
#include "devicelib/devices/device_list.h"

namespace amlib {
namespace {

constexpr std::size_t kReceiverReportBytes = 33;
constexpr std::uint8_t kReceiverMarker = 0xFD;
constexpr std::uint8_t kKindMask = 0x1F;
constexpr std::uint8_t kKindReceiverStatus = 0x10;
constexpr std::uint8_t kKindTransmitterA = 0x0E;
constexpr std::uint8_t kKindTransmitterB = 0x0F;
// Slot bytes a transmitter report fills.
constexpr std::size_t kSlotByteA = 17;  // r[7]
constexpr std::size_t kSlotByteB = 16;  // r[8]

// r[6] of a receiver report.
enum Action : std::uint8_t { kRefresh = 0, kButtons = 1, kThumbWheel = 2, kChanged = 4 };

void ReceiverStatus(const Report& rep) {
    bool found = false;
    AM_ITEM_DEF copy{};
    {
        std::lock_guard<std::mutex> lock(Lists().lock);
        if (AM_ITEM_DEF* entry = FindBySamePathLocked(rep.path)) {
            SetFamilyWord(*entry, kWordStatusA, rep[7]);
            SetFamilyWord(*entry, kWordStatusB, rep[8]);
            CopyOverLogicLocked(*entry);
            copy = *entry;
            found = true;
        }
    }
    if (!found) return;
    if (rep[6] == kRefresh) StartRefreshThread(copy.uniqueId, copy.ops.refresh);
    else if (rep[6] == kChanged) RaiseEvent(AM_EVENT_LOGIC_CHANGED, &copy);
}

// Under the lock: the slot's logic record takes the two status bytes, and the
// slot follows into the device's logic record and list entry.
bool UpdateTransmitterLocked(const Report& rep, AM_ITEM_DEF& entry, int slot, AM_ITEM_DEF& slotCopy) {
    CopyOverLogicLocked(entry);
    if (slot < 1 || slot >= kSlotCount) return false;
    AM_ITEM_DEF* tx = FindLogicByUniqueIdIndexedLocked(entry.uniqueId + static_cast<std::uint32_t>(slot));
    if (!tx) return false;
    SetFamilyWord(*tx, kWordStatusA, rep[7]);
    SetFamilyWord(*tx, kWordStatusB, rep[8]);
    tx->slots[slot].bytes[kSlotByteA] = rep[7];
    tx->slots[slot].bytes[kSlotByteB] = rep[8];
    entry.slots[slot] = tx->slots[slot];
    if (AM_ITEM_DEF* own = FindLogicByUniqueIdIndexedLocked(entry.uniqueId)) own->slots[slot] = tx->slots[slot];
    slotCopy = *tx;
    return true;
}

void TransmitterReport(const Report& rep) {
    const int slot = rep[2] >> 5;
    bool found = false, hasSlot = false;
    AM_ITEM_DEF device{}, slotCopy{};
    {
        std::lock_guard<std::mutex> lock(Lists().lock);
        if (AM_ITEM_DEF* entry = FindBySamePathLocked(rep.path)) {
            found = true;
            hasSlot = UpdateTransmitterLocked(rep, *entry, slot, slotCopy);
            device = *entry;
        }
    }
    // Thumb-wheel steps count whether or not the receiver is listed.
    if (rep[6] == kThumbWheel) {
        State().scrollAccumulator.fetch_add(static_cast<std::int8_t>(rep[7]));
        PulseScrollSignal();
        return;
    }
    if (!found) return;
    switch (rep[6]) {
    case kRefresh:
        StartRefreshThread(device.uniqueId, device.ops.refresh);
        break;
    case kChanged:
        if (hasSlot) RaiseEvent(AM_EVENT_LOGIC_CHANGED, &slotCopy);
        break;
    case kButtons: {
        ReportRegisters& regs = Registers();
        const std::uint32_t buttons = rep[7];
        const std::uint32_t changed = buttons ^ static_cast<std::uint32_t>(regs.transmitter);
        regs.transmitter = static_cast<std::int32_t>(buttons);
        // Bindings belong to the transmitter's model, which its logic record carries.
        if (changed != 0) MatchButtons(hasSlot ? slotCopy : device, buttons, changed);
        break;
    }
    default:
        break;
    }
}

}  // namespace

bool IsReceiverReport(const Report& rep) {
    return rep.Checks() && rep[0] == 0 && rep[1] == kReceiverMarker && rep.size() == kReceiverReportBytes;
}

bool DecodeFamilyR(const Report& rep) {
    if (!IsReceiverReport(rep)) return false;
    const std::uint8_t kind = rep[2] & kKindMask;
    if (kind == kKindReceiverStatus)
        ReceiverStatus(rep);
    else if (kind == kKindTransmitterA || kind == kKindTransmitterB)
        TransmitterReport(rep);
    return true;
}

}  // namespace amlib
