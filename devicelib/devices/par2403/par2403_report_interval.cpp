// The report interval of PAR2403 devices: the single device (type 16) takes
// its EEPROM byte and then the "use it" command 0A 02 inside its unlock-lock
// frame; a transmitter of a receiver (types 14 and 15) takes the command over
// the air through the receiver's transmitter channel.
#include "devicelib/devices/driver.h"
#include "devicelib/devices/device_list.h"
#include "devicelib/devices/open_device.h"
#include "devicelib/devices/par2403/par2403_requests.h"
#include "devicelib/devices/par2403/par2403_settings.h"
#include "devicelib/devices/settings_commands.h"
#include "devicelib/util/text.h"

namespace amlib::par2403 {
namespace {

constexpr std::uint32_t kTypeSingle = 16;
// A paired-device slot: byte 0 in use, byte 1 connected.
constexpr std::size_t kSlotConnected = 1;
constexpr std::uint32_t kBudgetMs = 20;

// Only a transmitter whose slot is in use (byte 0) and connected (byte 1):
// one out of reach would only cost the EEPROM write's retries, seconds of
// them.
int TransmitterReportInterval(const AM_ITEM_DEF& rec, unsigned char v) {
    if (rec.txIndex == 0 || rec.txIndex >= kSlotCount || !SlotInUse(rec, rec.txIndex) ||
        rec.slots[rec.txIndex].bytes[kSlotConnected] == 0)
        return settings::kUnsupported;
    settings::WriteEepromByte(rec.uniqueId, settings::kReportIntervalAddress, v);
    const std::u16string path = rec.uniqueId == 0 ? std::u16string() : FieldText(rec.path);
    if (path.empty()) return 1;
    OpenedDevice dev(path, DeviceMode::Query);
    if (!dev) return 1;
    Report reply;
    const std::uint8_t command[] = {0x0A, 0x02, 0x00, 0x00};
    std::uint8_t answer[32];
    Send(dev.get(), kUnlock, reply, kBudgetMs, 0);
    TransmitterChannel(dev.get(), rec.txIndex, command, kBudgetMs, answer);
    Send(dev.get(), kLock, reply, kBudgetMs, 0);
    return 1;
}

}  // namespace

int ReportInterval(const AM_ITEM_DEF& rec, unsigned char v) {
    if (rec.type != kTypeSingle) return TransmitterReportInterval(rec, v);
    settings::WriteEepromByte(rec.uniqueId, settings::kReportIntervalAddress, v);
    Report unlock = kUnlock, lock = kLock;
    Report command = Request({0x00, 0x0A, 0x02}), reply{};
    am_par2403_sendCommand(rec.uniqueId, unlock.data(), reply.data(), kBudgetMs, 0);
    am_par2403_sendCommand(rec.uniqueId, command.data(), reply.data(), kBudgetMs, kSendOnly);
    am_par2403_sendCommand(rec.uniqueId, lock.data(), reply.data(), kBudgetMs, 0);
    return 1;
}

}  // namespace amlib::par2403
