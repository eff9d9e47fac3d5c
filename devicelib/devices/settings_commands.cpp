// The exported setting commands. Each finds its record by unique id (the
// device list first, then the logic list) and calls the matching entry of the
// record's operation table; a record without that entry, or no record at all,
// gives the command's "unsupported" answer and sends nothing. The report
// interval, the pairing window's length and the PC index ask the family's
// driver record.
#include <array>
#include <cstring>
#include <mutex>

#include "devicelib/amlib.h"
#include "devicelib/core/library_state.h"
#include "devicelib/devices/device_list.h"
#include "devicelib/devices/driver.h"
#include "devicelib/devices/open_device.h"
#include "devicelib/devices/settings_commands.h"
#include "devicelib/util/text.h"
#include "platform/guarded.h"

namespace amlib::settings {
namespace {

constexpr unsigned char kDefaultPairingSeconds = 30;
constexpr std::size_t kAddressBytes = 6;

bool SlotAddressable(const AM_ITEM_DEF& rec) {
    return rec.txIndex == 0 || (rec.txIndex < kSlotCount && SlotInUse(rec, rec.txIndex));
}

// Opens the record's interface in query mode; false when it is not listed.
bool PathOf(const AM_ITEM_DEF& rec, std::u16string& path) {
    if (rec.uniqueId == 0) return false;
    path = FieldText(rec.path);
    return !path.empty();
}

// The PC index the record carries, or -1: its family's driver knows where.
int PcIndexOf(const AM_ITEM_DEF& rec) {
    const Driver* d = DriverOfType(rec.type);
    return d && d->pcIndex ? d->pcIndex(rec) : -1;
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
    const Driver* d = DriverOfType(rec.type);
    if (d && d->pairingSeconds) seconds = d->pairingSeconds(rec, seconds);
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
    if (!op) return amlib::settings::kUnsupported;
    op(uniqueId, mask, b, c, d);
    return 1;
} catch (...) {
    return plat::Contained(0);
}

AMLIB_API int AMLIB_CALL AM_SetDeviceState(unsigned int uniqueId, unsigned int state) try {
    const AM_OP_STATE op = Lookup(uniqueId).ops.state;
    if (!op) return amlib::settings::kUnsupported;
    op(uniqueId, state);
    return 1;
} catch (...) {
    return plat::Contained(0);
}

AMLIB_API int AMLIB_CALL AM_SetTempDPI(unsigned int uniqueId, unsigned char x, unsigned char y) try {
    const AM_OP_TEMP_DPI op = Lookup(uniqueId).ops.tempDpi;
    if (!op) return amlib::settings::kUnsupported;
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
    if (rec.uniqueId == 0 || !index) return 0;
    const int pcIndex = amlib::settings::PcIndexOf(rec);
    if (pcIndex < 0) return 0;
    *index = static_cast<unsigned char>(pcIndex);
    return 1;
} catch (...) {
    return plat::Contained(0);
}

AMLIB_API int AMLIB_CALL AM_SetReportInterval(unsigned int uniqueId, float milliseconds) try {
    using namespace amlib::settings;
    const AM_ITEM_DEF rec = Lookup(uniqueId);
    const unsigned char v = static_cast<unsigned char>(ReportIntervalValue(milliseconds));
    const amlib::Driver* d = amlib::DriverOfType(rec.type);
    if (!d || !d->reportInterval) return kUnsupported;
    return d->reportInterval(rec, v);
} catch (...) {
    return plat::Contained(0);
}

}  // extern "C"

AMLIB_API int AMLIB_CALL AM_GetPCIndex(const unsigned char* address, unsigned char* index) try {
    if (!address || !index) return 0;
    std::lock_guard<std::mutex> lock(amlib::Lists().lock);
    for (const AM_ITEM_DEF& rec : amlib::Lists().devices) {
        const int pcIndex = amlib::settings::PcIndexOf(rec);
        if (pcIndex < 0) continue;
        if (std::memcmp(rec.address, address, amlib::settings::kAddressBytes) != 0) continue;
        *index = static_cast<unsigned char>(pcIndex);
        return 1;
    }
    return 0;
} catch (...) {
    return plat::Contained(0);
}
