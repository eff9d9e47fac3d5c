// The driver record of the vendor "BT" device.
#include "devicelib/devices/driver.h"
#include "devicelib/devices/sensor_names.h"

namespace amlib::bt {

namespace {
// The record types this family lists. DriverOfType returns this driver for any record whose type
// is 6.
constexpr std::uint32_t kTypes[] = {6};
// "BT" devices: 26 models, by code3.
const char* const kModels[] = {
    "BT model 0",
    "BT model 1",
    "BT model 2",
    "BT model 3",
    "BT model 4",
    "BT model 5",
    "BT model 6",
    "BT model 7",
    "BT model 8",
    "BT model 9",
    "BT model 10",
    "BT model 11",
    "BT model 12",
    "BT model 13",
    "BT model 14",
    "BT model 15",
    "BT model 16",
    "BT model 17",
    "BT model 18",
    "BT model 19",
    "BT model 20",
    "BT model 21",
    "BT model 22",
    "BT model 23",
    "BT model 24",
    "BT model 25",
};
}  // namespace

// Model names are indexed by code3, so NameAt gives an empty name for codes past 25. The hooks
// left unset stay null, which means the family's defaults apply.
constexpr Driver kDriver{
    .name = "bt",
    .detect = Detect,
    .types = kTypes,
    .models = kModels,
    .sensors = kVendorSensorNames,
};

}  // namespace amlib::bt
