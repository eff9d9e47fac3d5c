// The PAR2801 device (types 2, 11, 12, 13): 21-byte feature reports with
// report id 5 and no checksum. It answers the identify request with "AB"; the
// top three bits of reply byte 7 tell its kind.
#include <algorithm>
#include <array>
#include <cstring>
#include <span>

#include "devicelib/core/library_state.h"
#include "devicelib/devices/bluetooth_name.h"
#include "devicelib/devices/driver.h"
#include "devicelib/devices/family_common.h"
#include "devicelib/devices/par2801/par2801_eeprom.h"
#include "devicelib/devices/par2801/par2801_firmware.h"
#include "devicelib/devices/par2801/par2801_framing.h"
#include "devicelib/devices/par2801/par2801_settings.h"
#include "devicelib/devices/feature_transport.h"
#include "devicelib/devices/driver.h"
#include "devicelib/util/text.h"

namespace amlib::par2801 {
namespace {

// Type given to devices whose kind bits match none of 0x80, 0x40 or 0xC0; Detect also hands it to
// RunDetector.
constexpr std::uint32_t kTypeDevice = 2;
// Body sets this bit in rec.flags on every device whose identify reply starts with "AB".
constexpr std::uint32_t kFlagSetAtCreation = 16;
constexpr std::size_t kLength = framing::kPar2801.length;
constexpr std::uint8_t kReportId = framing::kPar2801.reportId;
using Report = std::array<std::uint8_t, kLength>;

// The identify request waits 10 ms; the extended-info, maker, model and button-mask requests wait
// 20.
constexpr std::uint32_t kIdentifyWaitMs = 10;
constexpr std::uint32_t kCommandWaitMs = 20;
// Type 2 devices report status bytes from this firmware on.
constexpr std::uint8_t kStatusFirmware = 63;
constexpr std::size_t kBufferBytes = 16384;
// Upper bound for detail codes used as an index into the driver's sensor names; codes 7 and up
// leave chipName untouched.
constexpr std::size_t kSensorCount = 7;
// Models beyond the name table tell their own name.
constexpr std::uint8_t kFirstModelWithOwnName = 40;

// Requests, their leading bytes; zeros follow.
constexpr std::uint8_t kIdentify[] = {kReportId};
constexpr std::uint8_t kExtendedInfo[] = {kReportId, 0x00, 0x00, 0x10, 0x0F};
constexpr std::uint8_t kMakerText[] = {kReportId, 0x00, 0x00, 0x10, 0x10};
constexpr std::uint8_t kModelText[] = {kReportId, 0x00, 0x00, 0x10, 0x10, 0x02};
// 05 00 00 11 11 (mask low) (1 if b != 0) (mask high)
constexpr std::uint8_t kButtonMaskHead[] = {kReportId, 0x00, 0x00, 0x11, 0x11};

// Copies the leading bytes into a zeroed 21-byte report; head must not be longer than kLength.
Report RequestOf(std::span<const std::uint8_t> head) {
    Report r = {};
    std::copy(head.begin(), head.end(), r.begin());
    return r;
}

// Zeroes reply before each request, so a buffer reused across requests, as in ReadExtendedInfo,
// starts from zeros every time.
int Send(plat::HidHandle h, Report request, Report& reply, std::uint32_t ms, std::uint32_t flags) {
    reply.fill(0);
    return SendFeatureCommand(h, framing::kPar2801, request, reply, ms, flags);
}

// Returns 256 when the unique id has no path or the device will not open, otherwise 1 whatever the
// send gives; the last two arguments are ignored. Example: mask 0x1234 and b 5 give the bytes 05
// 00 00 11 11 34 01 12.
int AMLIB_CALL ButtonMask(unsigned int uniqueId, unsigned int mask, int b, unsigned int, int) {
    std::u16string path;
    if (!family::PathOfUniqueId(uniqueId, path)) return 256;
    OpenedDevice dev(path, DeviceMode::Query);
    if (!dev) return 256;
    Report request = RequestOf(kButtonMaskHead);
    request[5] = static_cast<std::uint8_t>(mask & 0xFF);
    request[6] = b != 0 ? 1 : 0;
    request[7] = static_cast<std::uint8_t>((mask >> 8) & 0xFF);
    Report reply;
    Send(dev.get(), request, reply, kCommandWaitMs, kSendOnly);
    return 1;
}

// Types 12 and 13 carry an EEPROM.
constexpr AM_OPERATIONS kOperations = {
    .firmwareFile = FirmwareFile,
    .firmwareData = FirmwareData,
    .refresh = Refresh,
    .buttonMask = ButtonMask,
    .state = SetState,
    .pcIndex = PcIndex,
    .ledFlash = LedFlash,
    .tempDpi = am_par2801_set_temp_dpi,
};
// Body picks this table for types 12 and 13; it adds the EEPROM read and write entries.
constexpr AM_OPERATIONS kOperationsWithEeprom = {
    .firmwareFile = FirmwareFile,
    .firmwareData = FirmwareData,
    .refresh = Refresh,
    .eepromWrite = EepromWrite,
    .eepromRead = EepromRead,
    .buttonMask = ButtonMask,
    .state = SetState,
    .pcIndex = PcIndex,
    .ledFlash = LedFlash,
    .tempDpi = am_par2801_set_temp_dpi,
};

std::uint32_t TypeOf(std::uint8_t kindByte) {
    // Only the top three bits count: kind byte 0xA5 masks to 0xA0, which matches no case and gives
    // type 2, as do 0x00, 0x20, 0x60 and 0xE0.
    switch (kindByte & 0xE0) {
        case 0x80: return 11;
        case 0x40: return 12;
        case 0xC0: return 13;
        default: return kTypeDevice;
    }
}

bool HasEeprom(std::uint32_t type) { return type == 12 || type == 13; }

// Long-range models carry an 'L', Bluetooth ones a 'B' before their name.
std::u16string WithPrefix(std::uint8_t detailCode, std::u16string name) {
    // Detail codes 3 and 5 get 'L', codes 1, 2 and 4 get 'B', and any other code leaves the name
    // unchanged.
    if (detailCode == 3 || detailCode == 5) return u"L" + name;
    if (detailCode == 1 || detailCode == 2 || detailCode == 4) return u"B" + name;
    return name;
}

void FillFromIdentify(AM_ITEM_DEF& rec, const Report& r) {
    rec.code1 = r[3];
    rec.firmwareRev = r[4];
    rec.code3 = r[5];
    rec.detailCode = r[6];
    // Reply byte 8 times 20, over 1000: a byte of 50 gives 1.0.
    rec.rateValue = static_cast<float>(r[8] * 20.0 / 1000.0);
    rec.rateCode = r[10];
    rec.infoBytes[2] = r[16];
    rec.infoBytes[3] = r[17];
    rec.type = TypeOf(r[7]);
    // Type 2 devices below firmware 63 leave the three status fields as they were; every other
    // case copies reply bytes 18 to 20.
    if (rec.type != kTypeDevice || rec.firmwareRev >= kStatusFirmware) {
        rec.statusByte1 = r[18];
        rec.statusByte2 = r[19];
        rec.slotInfo = r[20];
    }
}

void FillNames(AM_ITEM_DEF& rec, const Report& r) {
    for (int i = 0; i < 6; ++i) rec.address[i] = r[16 - i];  // reply bytes 16 down to 11
    // Models 40 and up get no table name here; ReadExtendedInfo reads theirs from the device.
    if (rec.code3 < kFirstModelWithOwnName)
        CopyToField(rec.name, WithPrefix(rec.detailCode, NameAt(kDriver.models, rec.code3)));
    if (rec.detailCode < kSensorCount) CopyToField(rec.chipName, NameAt(kDriver.sensors, rec.detailCode));
    // The paired name stands in for the product string where the system has one.
    BluetoothAddress address;
    // Copies address.size() bytes of rec.address into the lookup key; a paired name found for it
    // replaces the product string that Body read earlier.
    std::copy_n(rec.address, address.size(), address.begin());
    std::u16string name;
    if (BluetoothFriendlyName(address, name)) CopyToField(rec.productString, name);
}

// Newer firmware tells its PC index, maker text and (for models beyond the
// table) its name; older firmware answers the request with its identify
// reply, which is left alone.
bool ReadExtendedInfo(plat::HidHandle h, AM_ITEM_DEF& rec) {
    Report reply;
    // Any failed send makes the whole read false, and Body then returns Pass for the device.
    if (Send(h, RequestOf(kExtendedInfo), reply, kCommandWaitMs, 0) != kTransportDone) return false;
    if (reply[1] == 'A' || reply[2] == 'B') return true;
    rec.infoBytes[2] = reply[2];
    if (Send(h, RequestOf(kMakerText), reply, kCommandWaitMs, 0) != kTransportDone) return false;
    // The maker text is the 16 bytes from reply byte 2 on.
    CopyToField(rec.manufacturerString, family::WidenBytes(reply.data() + 2, 16));
    if (rec.code3 < kFirstModelWithOwnName) return true;
    if (Send(h, RequestOf(kModelText), reply, kCommandWaitMs, 0) != kTransportDone) return false;
    // The name is taken only when reply byte 2 echoes the model code; it is built from the 18
    // bytes from byte 3 on and gets the same prefix as table names.
    if (reply[2] == rec.code3)
        CopyToField(rec.name, WithPrefix(rec.detailCode, family::WidenBytes(reply.data() + 3, kLength - 3)));
    return true;
}

family::Verdict Body(family::Probe& p, AM_ITEM_DEF& rec) {
    // Returns Pass, not Accept, at each failed step: wrong feature report length, failed identify,
    // a reply without "AB", a rejected filter or a failed extended read.
    if (p.caps.featureReportLength != kLength) return family::Verdict::Pass;
    Report reply;
    if (Send(p.h, RequestOf(kIdentify), reply, kIdentifyWaitMs, 0) != kTransportDone) return family::Verdict::Pass;
    if (reply[1] != 'A' || reply[2] != 'B') return family::Verdict::Pass;
    // Flags, fields, operations and buffers are set before the filter check, so a rejected device
    // still has them filled in rec.
    rec.flags |= kFlagSetAtCreation;
    FillFromIdentify(rec, reply);
    rec.ops = HasEeprom(rec.type) ? kOperationsWithEeprom : kOperations;
    if (HasEeprom(rec.type)) family::AllocateBuffers(rec, kBufferBytes, 0);
    // Product and maker strings are read before FillNames and ReadExtendedInfo, so the paired name
    // and the device's maker text can overwrite them.
    family::ReadProductString(p, rec);
    family::ReadManufacturerString(p, rec);
    if (!FilterAdmits(static_cast<int>(rec.type), 0, 0, rec.code1, 255, rec.code3)) return family::Verdict::Pass;
    FillNames(rec, reply);
    if (!ReadExtendedInfo(p.h, rec)) return family::Verdict::Pass;
    return family::Verdict::Accept;
}

}  // namespace

int Detect(const std::u16string& path) {
    // Passes type 2 for both of the first two fields and opens in query mode; Body does the
    // per-device work.
    return family::RunDetector({kTypeDevice, static_cast<int>(kTypeDevice), DeviceMode::Query}, path, Body);
}

}  // namespace amlib::par2801
