// The exported setting commands. Each finds its record by unique id (the
// device list first, then the logic list) and calls the matching entry of the
// record's operation table; a record without that entry, or no record at all,
// gives the command's "unsupported" answer and sends nothing. The report
// interval acts by family instead of through the table.
#include <array>
#include <cstring>
#include <mutex>

#include "devicelib/amlib.h"
#include "devicelib/core/library_state.h"
#include "devicelib/devices/device_list.h"
#include "devicelib/devices/family_par2403_settings.h"
#include "devicelib/devices/feature_transport.h"
#include "devicelib/devices/open_device.h"
#include "devicelib/devices/par2403_requests.h"
#include "devicelib/devices/settings_commands.h"
#include "devicelib/util/text.h"
#include "platform/guarded.h"

namespace amlib::settings {
namespace {

constexpr int kUnsupported256 = 256;
constexpr std::uint32_t kTypeAit = 1;
constexpr std::uint32_t kTypePcIndex = 2;
// AIT firmware after this revision counts pairing time at double speed.
constexpr std::uint8_t kAitHalvesPairingAbove = 26;
constexpr unsigned char kDefaultPairingSeconds = 30;
constexpr std::size_t kPcIndexByte = 2;  // infoBytes[2]: record offset 14
constexpr std::size_t kAddressBytes = 6;

// The report interval's EEPROM byte and the families that keep one.
constexpr unsigned int kReportIntervalAddress = 60;
constexpr std::uint32_t kTypePar2801Eeprom = 13;
constexpr std::uint32_t kTypePar2403Rx14 = 14;
constexpr std::uint32_t kTypePar2403Rx15 = 15;
constexpr std::uint32_t kTypePar2403Rx16 = 16;
// A paired-device slot: byte 0 in use, byte 1 connected.
constexpr std::size_t kSlotConnected = 1;
constexpr std::uint32_t kPar2403BudgetMs = 20;

bool SlotAddressable(const AM_ITEM_DEF& rec) {
    return rec.txIndex == 0 || (rec.txIndex < kSlotCount && SlotInUse(rec, rec.txIndex));
}

// Opens the record's interface in query mode; false when it is not listed.
bool PathOf(const AM_ITEM_DEF& rec, std::u16string& path) {
    if (rec.uniqueId == 0) return false;
    path = FieldText(rec.path);
    return !path.empty();
}

// A transmitter takes its report interval over the air, through the
// receiver's transmitter channel: only one whose slot is in use (byte 0) and
// connected (byte 1). One out of reach would only cost the EEPROM write's
// retries, seconds of them.
int TransmitterReportInterval(const AM_ITEM_DEF& rec, unsigned char v) {
    if (rec.txIndex == 0 || rec.txIndex >= kSlotCount || !SlotInUse(rec, rec.txIndex) ||
        rec.slots[rec.txIndex].bytes[kSlotConnected] == 0)
        return kUnsupported256;
    WriteEepromByte(rec.uniqueId, kReportIntervalAddress, v);
    std::u16string path;
    if (!PathOf(rec, path)) return 1;
    OpenedDevice dev(path, DeviceMode::Query);
    if (!dev) return 1;
    par2403::Report reply;
    const std::uint8_t command[] = {0x0A, 0x02, 0x00, 0x00};
    std::uint8_t answer[32];
    par2403::Send(dev.get(), par2403::kUnlock, reply, kPar2403BudgetMs, 0);
    par2403::TransmitterChannel(dev.get(), rec.txIndex, command, kPar2403BudgetMs, answer);
    par2403::Send(dev.get(), par2403::kLock, reply, kPar2403BudgetMs, 0);
    return 1;
}

}  // namespace

AM_ITEM_DEF Lookup(unsigned int uniqueId) { return AM_GetDeviceInfoByUinqueID(uniqueId); }

int ReportIntervalValue(float milliseconds) {
    // Done in double and clamped before converting: a huge, negative or NaN
    // interval gives a byte, never an out-of-range conversion.
    const double raw = static_cast<double>(milliseconds) * 32.768 - 30.0;
    if (!(raw > 0.0)) return 0;
    if (raw >= 255.0) return 255;
    return static_cast<int>(raw);
}

unsigned char PairingSeconds(const AM_ITEM_DEF& rec, unsigned char seconds) {
    if (rec.type == kTypeAit && rec.firmwareRev > kAitHalvesPairingAbove) seconds = static_cast<unsigned char>(seconds / 2);
    return seconds == 0 ? kDefaultPairingSeconds : seconds;
}

// The EEPROM byte goes through the EEPROM export, so a transmitter's byte is
// relayed through its receiver and its cache is kept as every other write's.
int WriteEepromByte(unsigned int uniqueId, unsigned int address, unsigned char value) {
    return AM_WriteEEPROM(uniqueId, address, &value, 1) == 1 ? 1 : 0;
}

}  // namespace amlib::settings

using amlib::settings::Lookup;

extern "C" {

AMLIB_API int AMLIB_CALL AM_SetButtonMask(unsigned int uniqueId, unsigned int mask, int b, unsigned int c, int d) try {
    const AM_OP_BUTTON_MASK op = Lookup(uniqueId).ops.buttonMask;
    if (!op) return amlib::settings::kUnsupported256;
    op(uniqueId, mask, b, c, d);
    return 1;
} catch (...) {
    return plat::Contained(0);
}

AMLIB_API int AMLIB_CALL AM_SetDeviceState(unsigned int uniqueId, unsigned int state) try {
    const AM_OP_STATE op = Lookup(uniqueId).ops.state;
    if (!op) return amlib::settings::kUnsupported256;
    op(uniqueId, state);
    return 1;
} catch (...) {
    return plat::Contained(0);
}

AMLIB_API int AMLIB_CALL AM_SetTempDPI(unsigned int uniqueId, unsigned char x, unsigned char y) try {
    const AM_OP_TEMP_DPI op = Lookup(uniqueId).ops.tempDpi;
    if (!op) return amlib::settings::kUnsupported256;
    op(uniqueId, x, y);
    return 1;
} catch (...) {
    return plat::Contained(0);
}

// A transmitter whose slot is empty is answered 1 without sending.
AMLIB_API int AMLIB_CALL AM_SetPCIndex(unsigned int uniqueId, unsigned int index) try {
    const AM_ITEM_DEF rec = Lookup(uniqueId);
    if (!rec.ops.pcIndex) return 0;
    if (amlib::settings::SlotAddressable(rec)) rec.ops.pcIndex(uniqueId, index);
    return 1;
} catch (...) {
    return plat::Contained(0);
}

AMLIB_API int AMLIB_CALL AM_LedFlashOn(unsigned int uniqueId, unsigned int a, unsigned int b) try {
    const AM_ITEM_DEF rec = Lookup(uniqueId);
    if (!rec.ops.ledFlash) return 0;
    if (amlib::settings::SlotAddressable(rec)) rec.ops.ledFlash(uniqueId, a, b);
    return 1;
} catch (...) {
    return plat::Contained(0);
}

AMLIB_API int AMLIB_CALL AM_SetRFTestMode(unsigned int uniqueId, int type, unsigned char channel) try {
    const AM_ITEM_DEF rec = Lookup(uniqueId);
    std::u16string path;
    if (!rec.ops.rfTest || !amlib::settings::PathOf(rec, path)) return 0;
    amlib::OpenedDevice dev(path, amlib::DeviceMode::Query);
    if (!dev) return 0;
    rec.ops.rfTest(dev.get(), type, channel);
    return 1;
} catch (...) {
    return plat::Contained(0);
}

// Held under the command lock for the whole sequence: no other command may
// come between the receiver's radio parameter and its pairing window.
AMLIB_API int AMLIB_CALL AM_StartPairing(unsigned int uniqueId, unsigned char seconds, int reset) try {
    std::lock_guard<std::recursive_mutex> command(amlib::State().commandLock);
    const AM_ITEM_DEF rec = Lookup(uniqueId);
    std::u16string path;
    if (!rec.ops.pairing || !amlib::settings::PathOf(rec, path)) return 0;
    amlib::OpenedDevice dev(path, amlib::DeviceMode::Query);
    if (!dev) return 0;
    rec.ops.pairing(dev.get(), amlib::settings::PairingSeconds(rec, seconds), reset);
    return 1;
} catch (...) {
    return plat::Contained(0);
}

AMLIB_API int AMLIB_CALL AM_GetPCIndex(unsigned int uniqueId, unsigned char* index) try {
    const AM_ITEM_DEF rec = Lookup(uniqueId);
    if (rec.uniqueId == 0 || rec.type != amlib::settings::kTypePcIndex || !index) return 0;
    *index = rec.infoBytes[amlib::settings::kPcIndexByte];
    return 1;
} catch (...) {
    return plat::Contained(0);
}

AMLIB_API int AMLIB_CALL AM_SetReportInterval(unsigned int uniqueId, float milliseconds) try {
    using namespace amlib::settings;
    const AM_ITEM_DEF rec = Lookup(uniqueId);
    const unsigned char v = static_cast<unsigned char>(ReportIntervalValue(milliseconds));
    switch (rec.type) {
        case kTypePar2801Eeprom: {
            WriteEepromByte(uniqueId, kReportIntervalAddress, v);
            unsigned char request[21] = {5, 0, 0, 0x11, 0x0F, 0x02};
            unsigned char reply[21] = {};
            return am_par2801_sendCommand(uniqueId, request, reply, 0, amlib::kSendOnly);
        }
        case kTypePar2403Rx16: {
            WriteEepromByte(uniqueId, kReportIntervalAddress, v);
            amlib::par2403::Report unlock = amlib::par2403::kUnlock, lock = amlib::par2403::kLock;
            amlib::par2403::Report command = amlib::par2403::Request({0x00, 0x0A, 0x02}), reply{};
            am_par2403_sendCommand(uniqueId, unlock.data(), reply.data(), kPar2403BudgetMs, 0);
            am_par2403_sendCommand(uniqueId, command.data(), reply.data(), kPar2403BudgetMs, amlib::kSendOnly);
            am_par2403_sendCommand(uniqueId, lock.data(), reply.data(), kPar2403BudgetMs, 0);
            return 1;
        }
        case kTypePar2403Rx14:
        case kTypePar2403Rx15:
            return TransmitterReportInterval(rec, v);
        default:
            return kUnsupported256;
    }
} catch (...) {
    return plat::Contained(0);
}

}  // extern "C"

AMLIB_API int AMLIB_CALL AM_GetPCIndex(const unsigned char* address, unsigned char* index) try {
    if (!address || !index) return 0;
    std::lock_guard<std::mutex> lock(amlib::Lists().lock);
    for (const AM_ITEM_DEF& rec : amlib::Lists().devices) {
        if (rec.type != amlib::settings::kTypePcIndex) continue;
        if (std::memcmp(rec.address, address, amlib::settings::kAddressBytes) != 0) continue;
        *index = rec.infoBytes[amlib::settings::kPcIndexByte];
        return 1;
    }
    return 0;
} catch (...) {
    return plat::Contained(0);
}
