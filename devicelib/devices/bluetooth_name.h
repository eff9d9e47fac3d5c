// The friendly name of a Bluetooth device, found by its radio address.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace amlib {

using BluetoothAddress = std::array<std::uint8_t, 6>;

// A Bluetooth HID path carries the radio address as the twelve hex digits
// right before "&col". False when the path has no "&col" with twelve
// characters before it.
bool BluetoothAddressFromPath(const std::u16string& path, BluetoothAddress& out);

// "%02x" of the six bytes, in the given order or reversed.
std::u16string BluetoothAddressText(const BluetoothAddress& address, bool reversed);

// The friendly name of the present Bluetooth device whose hardware ids or
// instance id contain the address in either byte order; false when none.
bool BluetoothFriendlyName(const BluetoothAddress& address, std::u16string& name);

}  // namespace amlib
