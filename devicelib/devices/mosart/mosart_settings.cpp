// The Mosart receiver's pairing: it opens its pairing window on feature
// report 00 00 04 3C, and only a receiver that still gives indexed string 148
// is asked. The receiver picks the window's length itself.
#include <array>
#include <vector>

#include "devicelib/devices/mosart/mosart_settings.h"
#include "platform/hidbus.h"
#include "platform/platform.h"

namespace amlib::mosart {
namespace {

constexpr std::uint32_t kIndexedString = 148;
constexpr std::size_t kIndexedStringBytes = 256;
constexpr std::uint32_t kPauseMs = 10;
constexpr std::array<std::uint8_t, 9> kPairingReport = {0x00, 0x00, 0x04, 0x3C, 0, 0, 0, 0, 0};

}  // namespace

int AMLIB_CALL Pairing(AM_HANDLE h, unsigned char, int) {
    const auto handle = static_cast<plat::HidHandle>(h);
    std::vector<std::uint8_t> s(kIndexedStringBytes, 0);
    if (!plat::ActiveHidBus().GetIndexedString(handle, kIndexedString, s.data(), s.size())) return 0;
    plat::SleepMs(kPauseMs);
    return plat::ActiveHidBus().SetFeature(handle, kPairingReport.data(), kPairingReport.size()) ? 1 : 0;
}

}  // namespace amlib::mosart
