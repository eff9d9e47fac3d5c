/*
 * Keeps the simulated Bluetooth device list in a mutex-guarded vector: tests replace it whole with
 * SetBluetoothDevices, and plat::BluetoothDevices copies it out and always reports success.
 */
#include <mutex>

#include "platform/bluetooth.h"
#include "platform/sim/sim_bluetooth.h"

namespace {
std::mutex g_m;
std::vector<plat::BluetoothDevice> g_devices;
}  // namespace

namespace sim {
void SetBluetoothDevices(std::vector<plat::BluetoothDevice> devices) {
    std::lock_guard<std::mutex> lock(g_m);
    g_devices = std::move(devices);
}
}  // namespace sim

namespace plat {
bool BluetoothDevices(std::vector<BluetoothDevice>& out) {
    std::lock_guard<std::mutex> lock(g_m);
    out = g_devices;
    return true;
}
}  // namespace plat
