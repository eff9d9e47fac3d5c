// Stands in for the Windows Bluetooth device list until the platform
// provides one: no device is found, so a mouse without a product string
// keeps an empty one.
#include "platform/bluetooth.h"

namespace plat {
bool BluetoothDevices(std::vector<BluetoothDevice>& out) {
    out.clear();
    return false;
}
}  // namespace plat
