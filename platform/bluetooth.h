// Paired Bluetooth devices as the system lists them, for naming HID devices
// that carry no product string of their own.
#pragma once

#include <string>
#include <vector>

namespace plat {

struct BluetoothDevice {
    std::u16string friendlyName;
    std::u16string hardwareIds;  // all hardware ids of the device, one after another
    std::u16string instanceId;
};

// The present devices of the Bluetooth device class; false when the list
// cannot be had.
bool BluetoothDevices(std::vector<BluetoothDevice>& out);

}  // namespace plat
