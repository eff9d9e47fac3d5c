// The PAR2801 device's setting commands: 21-byte feature reports, report id 5,
// zeros after the bytes shown, sent without waiting for a reply. Group 0x11
// sets, group 0x10 acts.
#include "devicelib/devices/par2801/par2801_settings.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <mutex>

#include "devicelib/devices/device_list.h"
#include "devicelib/devices/family_common.h"
#include "devicelib/devices/feature_transport.h"
#include "devicelib/devices/open_device.h"
#include "devicelib/devices/par2801/par2801_framing.h"
#include "platform/guarded.h"

namespace amlib::par2801 {
namespace {

constexpr std::size_t kLength = framing::kPar2801.length;
using Report = std::array<std::uint8_t, kLength>;
constexpr std::uint8_t kReportId = framing::kPar2801.reportId;
constexpr std::uint32_t kCommandMs = 20;
constexpr std::uint32_t kTempDpiMs = 10;
constexpr std::uint32_t kIdentifyMs = 10;
constexpr std::size_t kByte15 = 3;  // infoBytes[3]: record offset 15

Report Request(std::initializer_list<std::uint8_t> bytes) {
    Report r{};
    std::copy(bytes.begin(), bytes.end(), r.begin());
    return r;
}

// Opens the listed device in query mode and sends the request: 256 when it is
// not listed or cannot be opened, else 1.
int SendTo(unsigned int uniqueId, Report request, std::uint32_t ms) {
    std::u16string path;
    if (!family::PathOfUniqueId(uniqueId, path)) return 256;
    OpenedDevice dev(path, DeviceMode::Query);
    if (!dev) return 256;
    Report reply{};
    SendFeatureCommand(dev.get(), framing::kPar2801, request, reply, ms, kSendOnly);
    return 1;
}

std::uint8_t Low(unsigned int v) { return static_cast<std::uint8_t>(v & 0xFF); }

}  // namespace

int AMLIB_CALL SetState(unsigned int uniqueId, unsigned int state) {
    return SendTo(uniqueId, Request({kReportId, 0, 0, 0x11, 0x0F, Low(state)}), kCommandMs);
}

int AMLIB_CALL PcIndex(unsigned int uniqueId, unsigned int index) {
    return SendTo(uniqueId, Request({kReportId, 0, 0, 0x11, 0x12, Low(index)}), kCommandMs);
}

int AMLIB_CALL LedFlash(unsigned int uniqueId, unsigned int a, unsigned int b) {
    return SendTo(uniqueId, Request({kReportId, 0, 0, 0x10, 0x0E, Low(a), Low(b)}), kCommandMs);
}

// Reads the identify reply again: the rate, its code and byte 17. The refresh
// thread raises the events.
int AMLIB_CALL Refresh(unsigned int uniqueId) {
    std::u16string path;
    if (!family::PathOfUniqueId(uniqueId, path)) return 0;
    OpenedDevice dev(path, DeviceMode::Query);
    if (!dev) return 0;
    Report request = Request({kReportId});
    Report r{};
    if (SendFeatureCommand(dev.get(), framing::kPar2801, request, r, kIdentifyMs, 0) != kTransportDone) return 0;
    if (r[1] != 'A' || r[2] != 'B') return 0;
    std::lock_guard<std::mutex> lock(Lists().lock);
    if (AM_ITEM_DEF* rec = FindDeviceByUniqueIdLocked(uniqueId)) {
        rec->rateValue = static_cast<float>(r[8] * 20.0 / 1000.0);
        rec->rateCode = r[10];
        rec->infoBytes[kByte15] = r[17];
    }
    return 1;
}

}  // namespace amlib::par2801

// Exported under its transport name, which clients bind to.
AMLIB_API int AMLIB_CALL am_par2801_set_temp_dpi(unsigned int uniqueId, unsigned char x, unsigned char y) try {
    using namespace amlib::par2801;
    return SendTo(uniqueId, Request({kReportId, 0, 0, 0x11, 0x15, 0x01, 0x00, x, y}), kTempDpiMs);
} catch (...) {
    return plat::Contained(0);
}
