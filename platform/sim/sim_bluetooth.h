// Test-side control of the simulated Bluetooth device list.
#pragma once

#include <vector>

#include "platform/bluetooth.h"

namespace sim {

void SetBluetoothDevices(std::vector<plat::BluetoothDevice> devices);

}  // namespace sim
