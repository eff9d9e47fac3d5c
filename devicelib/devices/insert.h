// Insert device: the entry point through which every detector lists what it
// identified.
#pragma once

#include <cstdint>

#include "devicelib/amlib.h"

namespace amlib {

// Lists the record (giving it a unique id) with a logic record for the device
// and each in-use transmitter slot, sends the button masks and raises events
// 0 and 1. Returns the record's unique id, or the id it already carried when
// it was a duplicate. Takes ownership of the record's buffers: a duplicate's
// are freed and its pointers cleared.
std::uint32_t InsertDevice(AM_ITEM_DEF& rec);

// Called by every insertion that listed its device, on the inserting thread,
// once the device is in the list and before the bindings are read for its
// button masks, with no lock held. Null: none.
void SetListedObserverForTests(void (*observer)(const AM_ITEM_DEF& rec));

// The logic record of a listed device's slot (0: the device itself): a copy
// with txIndex and unique id set and, for a transmitter, its model code, its
// own operations and two new zero-filled buffers that it owns.
AM_ITEM_DEF LogicRecord(const AM_ITEM_DEF& device, int slot);

}  // namespace amlib
