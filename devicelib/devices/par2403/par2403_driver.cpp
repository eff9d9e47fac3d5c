// The driver record of the PAR2403 receiver or single device.
#include "devicelib/devices/driver.h"
#include "devicelib/devices/par2403/par2403_eeprom.h"
#include "devicelib/devices/par2403/par2403_framing.h"
#include "devicelib/devices/par2403/par2403_settings.h"

namespace amlib::par2403 {

namespace {
constexpr std::uint32_t kTypes[] = {14, 15, 16};
constexpr const Framing* kFramings[] = {&framing::kPar2403};
}  // namespace

constexpr Driver kDriver{
    .name = "par2403",
    .detect = Detect,
    .types = kTypes,
    .framings = kFramings,
    .reportInterval = ReportInterval,
    .eepromRelay = &kTxEepromRelay,
};

}  // namespace amlib::par2403
