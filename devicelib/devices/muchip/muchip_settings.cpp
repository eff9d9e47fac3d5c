// The Muchip receiver's pairing and refresh. Pairing is an output report;
// the refresh asks the hello and version requests again, as the detector did.
#include <array>
#include <mutex>

#include "devicelib/devices/device_list.h"
#include "devicelib/devices/family_common.h"
#include "devicelib/devices/muchip/muchip_settings.h"
#include "devicelib/devices/muchip/muchip_transport.h"
#include "devicelib/devices/open_device.h"
#include "platform/hidbus.h"

namespace amlib::muchip {
namespace {

constexpr std::size_t kLength = 8;
using Report = std::array<std::uint8_t, kLength>;
constexpr Report kPairing = {0x01, 0x07, 0xFA, 0xFA, 0, 0, 0, 0};
constexpr Report kHello = {0x01, 0, 0, 0, 0, 0, 0, 0};
constexpr Report kVersion = {0x01, 0x03, 0, 0, 0, 0, 0, 0};

// The reply starts zeroed, and the transport's status is ignored, so callers judge only the reply
// bytes.
Report Ask(plat::HidHandle h, Report request) {
    Report reply{};
    MuchipSendCommand(h, request, reply, true);
    return reply;
}

}  // namespace

// The seconds and reset arguments take no part. The result is 1 when the bus accepts the output
// report, 0 otherwise.
int AMLIB_CALL Pairing(AM_HANDLE h, unsigned char, int) {
    return plat::ActiveHidBus().SetOutputReport(static_cast<plat::HidHandle>(h), kPairing.data(), kPairing.size())
               ? 1
               : 0;
}

// Returns 0 when the id has no path, the device does not open, or the hello reply's byte 1 is
// neither 1 nor '1'. Otherwise it returns 1, even when no listed record matches.
int AMLIB_CALL Refresh(unsigned int uniqueId) {
    std::u16string path;
    if (!family::PathOfUniqueId(uniqueId, path)) return 0;
    OpenedDevice dev(path, DeviceMode::ReadWrite);
    if (!dev) return 0;
    const Report hello = Ask(dev.get(), kHello);
    if (hello[1] != 1 && hello[1] != '1') return 0;
    const Report v = Ask(dev.get(), kVersion);
    // The lock is taken only after both requests, so device I/O never runs under it.
    std::lock_guard<std::mutex> lock(Lists().lock);
    if (AM_ITEM_DEF* rec = FindDeviceByUniqueIdLocked(uniqueId)) {
        rec->infoValue = v[2];
        // The version bytes are high first: v[3] = 2 and v[4] = 5 give 517.
        rec->version = v[3] * 256u + v[4];
    }
    return 1;
}

}  // namespace amlib::muchip
