// The AIT receiver (type 1): 9-byte feature reports, report id 0, the
// checksum folded into byte 8. It answers the identify request with "AJ" and
// the report-mode request with "IR".
#include <cstring>

#include "devicelib/core/library_state.h"
#include "devicelib/devices/ait/ait_framing.h"
#include "devicelib/devices/driver.h"
#include "devicelib/devices/ait/ait_settings.h"
#include "devicelib/devices/family_common.h"
#include "devicelib/devices/feature_transport.h"
#include "devicelib/util/text.h"

namespace amlib::ait {
namespace {

constexpr std::uint32_t kType = 1;
constexpr std::uint32_t kFlagAnsweredString199 = 8;
// Set as soon as identify answers "AJ", before the report-mode query and the filter run.
constexpr std::uint32_t kFlagSetAtCreation = 16;
constexpr std::uint16_t kUsagePageGeneric = 1;
constexpr std::uint16_t kUsageMouse = 2;
constexpr std::size_t kLength = framing::kAit.length;
using Request = std::uint8_t[kLength];

// Requests, bytes 0 to 7 (byte 8 is the transport's checksum).
constexpr std::uint8_t kIdentify[kLength] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr std::uint8_t kReportMode[kLength] = {0, 0, 0, 0, 1, 0, 0, 0, 0};
// Sent before the button-mask command, as the receiver takes a command only right after it.
constexpr std::uint8_t kUnlock[kLength] = {0, 0, 0x12, 0x12, 0x12, 0x12, 0x12, 0x12, 0};
constexpr std::uint8_t kCommandButtonMask = 0x02;
constexpr std::uint32_t kQueryWaitMs = 30;
constexpr std::uint32_t kCommandWaitMs = 8;

// Indexed string 199 tells a receiver that pairs on plug-in: bit 0 of its first byte.
constexpr std::uint32_t kPlugPairingString = 199;
constexpr std::size_t kPlugPairingStringBytes = 256;
// The firmware that first takes a temporary DPI.
constexpr std::uint8_t kTempDpiFirmware = 40;

// The const request is copied because the transport folds its checksum into the buffer's last
// byte. The reply is zeroed first, and the transport's result is returned as is.
int Send(plat::HidHandle h, const std::uint8_t (&request)[kLength], std::uint8_t (&reply)[kLength],
         std::uint32_t ms) {
    std::uint8_t r[kLength];
    std::memcpy(r, request, kLength);
    std::memset(reply, 0, kLength);
    return SendFeatureCommand(h, framing::kAit, r, reply, ms, 0);
}

// Returns 256 when the unique id has no path or the device will not open, else 1 whatever the
// receiver answers.
int AMLIB_CALL ButtonMask(unsigned int uniqueId, unsigned int mask, int b, unsigned int c, int) {
    std::u16string path;
    if (!family::PathOfUniqueId(uniqueId, path)) return 256;
    OpenedDevice dev(path, DeviceMode::Query);
    if (!dev) return 256;
    std::uint8_t reply[kLength];
    Send(dev.get(), kUnlock, reply, kCommandWaitMs);
    const std::uint8_t command[kLength] = {0, kCommandButtonMask, static_cast<std::uint8_t>(mask),
                                           static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(b != 0 ? 1 : 0)};
    Send(dev.get(), command, reply, kCommandWaitMs);
    return 1;
}

// Receivers from firmware 40 on also take a temporary DPI.
constexpr AM_OPERATIONS kOperations = {
    .rfTest = RfTest,
    .pairing = Pairing,
    .refresh = Refresh,
    .eepromWrite = EepromWrite,
    .eepromRead = EepromRead,
    .buttonMask = ButtonMask,
    .state = SetState,
};
// Copies the base table and adds the temporary DPI entry, so both tables stay constant and differ
// only in that entry.
constexpr AM_OPERATIONS kOperationsWithTempDpi = [] {
    AM_OPERATIONS ops = kOperations;
    ops.tempDpi = am_ait_set_temp_dpi;
    return ops;
}();

// Bytes 6 to 8 form the version, high to low: 01 02 03 gives 0x010203. The rate value starts at
// 100, and the report mode may replace it.
void FillFromIdentify(AM_ITEM_DEF& rec, const std::uint8_t* r) {
    rec.firmwareRev = r[3];
    rec.extraCode = r[4];
    rec.code3 = r[4];
    rec.infoValue = r[5];
    rec.version = (r[6] << 16) | (r[7] << 8) | r[8];
    rec.rateValue = 100.0f;
}

// The report mode's low two bits: 3, 2 and 0 map to rate codes; 1 keeps the code.
void FillFromReportMode(AM_ITEM_DEF& rec, const std::uint8_t* r) {
    // For example, a byte 3 of 0x06 gives m = 2: rate value 2 and rate code 30.
    const std::uint8_t m = r[3] & 3;
    rec.rateValue = static_cast<float>(m);
    if (m == 3) rec.rateCode = 2;
    if (m == 2) rec.rateCode = 30;
    if (m == 0) rec.rateCode = 90;
    rec.code3 = r[4];
}

// A device is passed over unless its caps are a generic-desktop mouse with 9-byte feature reports,
// it answers identify with "AJ", it answers report mode at all, and the filter admits it. A
// report-mode reply without "IR" still accepts it with identify's values.
family::Verdict Body(family::Probe& p, AM_ITEM_DEF& rec) {
    if (p.caps.usagePage != kUsagePageGeneric || p.caps.usage != kUsageMouse || p.caps.featureReportLength != kLength)
        return family::Verdict::Pass;
    std::uint8_t reply[kLength];
    if (Send(p.h, kIdentify, reply, kQueryWaitMs) != kTransportDone) return family::Verdict::Pass;
    if (reply[1] != 'A' || reply[2] != 'J') return family::Verdict::Pass;
    rec.flags |= kFlagSetAtCreation;
    CopyToField(rec.name, u"AIT RX");
    std::vector<std::uint8_t> s;
    if (family::ReadIndexedString(p, kPlugPairingString, kPlugPairingStringBytes, s)) {
        rec.flags |= kFlagAnsweredString199;
        if (s[0] & 1) CopyToField(rec.name, u"AIT RX(插拔對碼)");
    }
    FillFromIdentify(rec, reply);
    family::SleepRandomMs(10, 19);
    if (Send(p.h, kReportMode, reply, kQueryWaitMs) != kTransportDone) return family::Verdict::Pass;
    if (reply[1] == 'I' && reply[2] == 'R') FillFromReportMode(rec, reply);
    // Slot 0 takes code3 after the report mode may have replaced identify's byte 4.
    rec.slots[0].bytes[2] = rec.code3;
    // A firmware revision of 40 or more, from identify's byte 3, picks the table with the
    // temporary DPI entry.
    rec.ops = rec.firmwareRev >= kTempDpiFirmware ? kOperationsWithTempDpi : kOperations;
    family::ReadProductString(p, rec);
    family::ReadManufacturerString(p, rec);
    if (!FilterAdmits(kType, rec.vendorId, rec.productId, 0, 0, rec.code3)) return family::Verdict::Pass;
    return family::Verdict::Accept;
}

}  // namespace

int Detect(const std::u16string& path) {
    return family::RunDetector({kType, static_cast<int>(kType), DeviceMode::Query}, path, Body);
}

}  // namespace amlib::ait
