// The driver record of the gaming G4 mouse.
#include "devicelib/devices/driver.h"
#include "devicelib/devices/gaming_g4/gaming_g4_framing.h"

namespace amlib::gaming_g4 {

namespace {
// The record types this driver reports: one entry, type 5.
constexpr std::uint32_t kTypes[] = {5};
// The G4 framing: 9-byte feature reports with report id 0, and the checksum in the last byte
// except for command 9.
constexpr const Framing* kFramings[] = {&framing::kGamingG4};
// Gaming G4 mice, by code3.
const char* const kModels[] = {
    "G4 model 0",
    "G4 model 1",
    "G4 model 2",
    "G4 model 3",
    "G4 model 4",
    "G4 model 5",
    "G4 model 6",
    "G4 model 7",
    "G4 model 8",
    "G4 model 9",
    "G4 model 10",
    "G4 model 11",
    "G4 model 12",
    "G4 model 13",
    "G4 model 14",
    "G4 model 15",
    "G4 model 16",
    "G4 model 17",
    "G4 model 18",
    "G4 model 19",
    "G4 model 20",
    "G4 model 21",
    "G4 model 22",
    "G4 model 23",
    "G4 model 24",
    "G4 model 25",
    "G4 model 26",
    "G4 model 27",
    "G4 model 28",
    "G4 model 29",
    "G4 model 30",
    "G4 model 31",
};
// Sensors of gaming G4 mice, by detailCode.
const char* const kSensors[] = {
    "G4 sensor 0", "G4 sensor 1", "G4 sensor 2", "G4 sensor 3",
    "G4 sensor 4", "G4 sensor 5", "G4 sensor 6", "G4 sensor 7",
};
}  // namespace

constexpr Driver kDriver{
    .name = "gaming_g4",
    .detect = Detect,
    .types = kTypes,
    .framings = kFramings,
    .models = kModels,
    .sensors = kSensors,
};

}  // namespace amlib::gaming_g4
