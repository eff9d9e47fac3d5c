// Puts a device straight into the device lists, without identification, for
// tests, benchmarks and fuzz targets that need listed devices but not the
// enumeration that lists them.
#pragma once

#include <cstdint>

#include "devicelib/amlib.h"
#include "devicelib/devices/device_list.h"

namespace testing_support {

// The device record, its own logic record and a logic record for each slot
// in use, with the transmitter index, unique id and model code the
// enumeration gives them (device id + slot, the slot's model byte). Unlike
// the enumeration's records these own no buffers and keep the device's
// operations. The caller holds the device-list lock and notes the change.
inline void ListWithLogicLocked(const AM_ITEM_DEF& rec) {
    amlib::DeviceLists& l = amlib::Lists();
    l.devices.push_back(rec);
    l.logic.push_back(rec);
    for (int k = 1; k < amlib::kSlotCount; ++k) {
        if (!amlib::SlotInUse(rec, k)) continue;
        AM_ITEM_DEF tx = rec;
        tx.txIndex = static_cast<std::uint8_t>(k);
        tx.uniqueId = rec.uniqueId + static_cast<std::uint32_t>(k);
        tx.code3 = amlib::SlotModelCode(rec, k);
        l.logic.push_back(tx);
    }
}

}  // namespace testing_support
