// The report interval of PAR2801 devices: only the type that keeps an EEPROM
// (13) has one; it takes the EEPROM byte and then the "use it" command
// 11 0F 02.
#include "devicelib/devices/driver.h"
#include "devicelib/devices/par2801/par2801_settings.h"
#include "devicelib/devices/settings_commands.h"

namespace amlib::par2801 {
namespace {

constexpr std::uint32_t kTypeWithEeprom = 13;
constexpr std::uint32_t kTypeWithPcIndex = 2;
constexpr std::size_t kPcIndexByte = 2;  // infoBytes[2]: record offset 14

}  // namespace

int ReportInterval(const AM_ITEM_DEF& rec, unsigned char v) {
    if (rec.type != kTypeWithEeprom) return settings::kUnsupported;
    settings::WriteEepromByte(rec.uniqueId, settings::kReportIntervalAddress, v);
    unsigned char request[21] = {5, 0, 0, 0x11, 0x0F, 0x02};
    unsigned char reply[21] = {};
    return am_par2801_sendCommand(rec.uniqueId, request, reply, 0, kSendOnly);
}

int PcIndexOf(const AM_ITEM_DEF& rec) {
    return rec.type == kTypeWithPcIndex ? rec.infoBytes[kPcIndexByte] : -1;
}

}  // namespace amlib::par2801
