// The vendor report decoder: the reports of the vendor's presenters,
// receivers and gaming mice, recognised by report id, length, checksum and
// marker bytes, turned into record updates, events, trigger input and
// thumb-wheel steps. Runs on the message-window thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/input.h"

namespace amlib {

// A HID block from the raw-input dispatch: the first report of the block and
// the interface name of its device.
void DecodeVendorBlock(const plat::RawInputBlock& block);

// One report (r[0] is the report id) from the device with this interface path.
void DecodeVendorReport(std::span<const std::uint8_t> report, const std::u16string& path);

}  // namespace amlib
