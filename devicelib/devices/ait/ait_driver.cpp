// The driver record of the AIT receiver.
#include "devicelib/devices/driver.h"
#include "devicelib/devices/ait/ait_framing.h"

namespace amlib::ait {

namespace {
// Firmware after this revision counts pairing time at double speed, so it
// is given half the seconds.
constexpr std::uint8_t kHalvesPairingAbove = 26;

unsigned char PairingSeconds(const AM_ITEM_DEF& rec, unsigned char seconds) {
    return rec.firmwareRev > kHalvesPairingAbove ? static_cast<unsigned char>(seconds / 2) : seconds;
}

constexpr std::uint32_t kTypes[] = {1};
constexpr const Framing* kFramings[] = {&framing::kAit};
}  // namespace

constexpr Driver kDriver{
    .name = "ait",
    .detect = Detect,
    .types = kTypes,
    .framings = kFramings,
    .pairingSeconds = PairingSeconds,
};

}  // namespace amlib::ait
