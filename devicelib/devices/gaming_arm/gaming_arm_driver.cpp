// The driver record of the gaming ARM receiver or mouse.
#include "devicelib/devices/driver.h"
#include "devicelib/devices/gaming_arm/gaming_arm_framing.h"

namespace amlib::gaming_arm {

namespace {
constexpr std::uint32_t kTypes[] = {3, 4};
constexpr const Framing* kFramings[] = {&framing::kGaming8Bit, &framing::kGamingArm};
// Gaming ARM receivers and mice, by code3.
const char* const kModels[] = {
    "ARM model 0",
    "ARM model 1",
    "ARM model 2",
    "ARM model 3",
    "ARM model 4",
    "ARM model 5",
    "ARM model 6",
    "ARM model 7",
    "ARM model 8",
    "ARM model 9",
    "ARM model 10",
    "ARM model 11",
    "ARM model 12",
    "ARM model 13",
    "ARM model 14",
    "ARM model 15",
    "ARM model 16",
    "ARM model 17",
    "ARM model 18",
    "ARM model 19",
    "ARM model 20",
    "ARM model 21",
    "ARM model 22",
    "ARM model 23",
    "ARM model 24",
    "ARM model 25",
    "ARM model 26",
    "ARM model 27",
    "ARM model 28",
    "ARM model 29",
    "ARM model 30",
    "ARM model 31",
};
// Sensors of gaming ARM mice, by detailCode.
const char* const kSensors[] = {
    "ARM sensor 0", "ARM sensor 1", "ARM sensor 2", "ARM sensor 3",
    "ARM sensor 4", "ARM sensor 5", "ARM sensor 6", "ARM sensor 7",
};
}  // namespace

constexpr Driver kDriver{
    .name = "gaming_arm",
    .detect = Detect,
    .types = kTypes,
    .framings = kFramings,
    .models = kModels,
    .sensors = kSensors,
};

}  // namespace amlib::gaming_arm
