// The driver record of the PAR2801 device.
#include "devicelib/devices/driver.h"
#include "devicelib/devices/par2801/par2801_firmware_key.h"
#include "devicelib/devices/par2801/par2801_framing.h"
#include "devicelib/devices/par2801/par2801_settings.h"
#include "devicelib/devices/sensor_names.h"

namespace amlib::par2801 {

namespace {
constexpr std::uint32_t kTypes[] = {2, 12, 13};
constexpr const Framing* kFramings[] = {&framing::kPar2801};
// PAR2801 devices: 40 models, by code3 (the record adds an 'L' or 'B' prefix
// from the detail code).
const char* const kModels[] = {
    "PAR2801 model 0",
    "PAR2801 model 1",
    "PAR2801 model 2",
    "PAR2801 model 3",
    "PAR2801 model 4",
    "PAR2801 model 5",
    "PAR2801 model 6",
    "PAR2801 model 7",
    "PAR2801 model 8",
    "PAR2801 model 9",
    "PAR2801 model 10",
    "PAR2801 model 11",
    "PAR2801 model 12",
    "PAR2801 model 13",
    "PAR2801 model 14",
    "PAR2801 model 15",
    "PAR2801 model 16",
    "PAR2801 model 17",
    "PAR2801 model 18",
    "PAR2801 model 19",
    "PAR2801 model 20",
    "PAR2801 model 21",
    "PAR2801 model 22",
    "PAR2801 model 23",
    "PAR2801 model 24",
    "PAR2801 model 25",
    "PAR2801 model 26",
    "PAR2801 model 27",
    "PAR2801 model 28",
    "PAR2801 model 29",
    "PAR2801 model 30",
    "PAR2801 model 31",
    "PAR2801 model 32",
    "PAR2801 model 33",
    "PAR2801 model 34",
    "PAR2801 model 35",
    "PAR2801 model 36",
    "PAR2801 model 37",
    "PAR2801 model 38",
    "PAR2801 model 39",
};
// Every family's upgrade reads the maker's image files in this format.
constexpr ImageFormat kImageFormat{firmware::kImageKey, kModels};
}  // namespace

constexpr Driver kDriver{
    .name = "par2801",
    .detect = Detect,
    .types = kTypes,
    .framings = kFramings,
    .models = kModels,
    .sensors = kVendorSensorNames,
    .reportInterval = ReportInterval,
    .pcIndex = PcIndexOf,
    .imageFormat = &kImageFormat,
};

}  // namespace amlib::par2801
