// The vendor "AM" feature device (type 10): one 33-byte feature report that
// carries its signature, codes and name.
#include <cstring>

#include "devicelib/core/library_state.h"
#include "devicelib/devices/driver.h"
#include "devicelib/devices/family_common.h"
#include "devicelib/util/text.h"

namespace amlib::am {
namespace {

constexpr std::uint32_t kType = 10;
constexpr std::size_t kReportLength = 33;
// Feature report 0 opens with this signature.
constexpr std::uint8_t kSignature[] = {0x0C, 0x12, 0x03, 0x05, 'A', 'M'};
constexpr std::size_t kNameOffset = 17;
// The button mask goes out as feature report 0 with this command byte:
// 00 02 (mask low) (mask high) (1 if b != 0) (model code), then zeros.
constexpr std::uint8_t kCommandButtonMask = 0x02;

int AMLIB_CALL ButtonMask(unsigned int uniqueId, unsigned int mask, int b, unsigned int, int d) {
    std::u16string path;
    if (!family::PathOfUniqueId(uniqueId, path)) return 256;
    OpenedDevice dev(path, DeviceMode::Query);
    if (!dev) return 256;
    std::uint8_t report[kReportLength] = {0, kCommandButtonMask, static_cast<std::uint8_t>(mask & 0xFF),
                                          static_cast<std::uint8_t>((mask >> 8) & 0xFF), static_cast<std::uint8_t>(b != 0 ? 1 : 0),
                                          static_cast<std::uint8_t>(d)};
    plat::ActiveHidBus().SetFeature(dev.get(), report, sizeof report);
    return 1;
}

// Settings, EEPROM and firmware operations come with their own work; until
// then their exports answer "unsupported".
constexpr AM_OPERATIONS kOperations = {
    .buttonMask = ButtonMask,
};

family::Verdict Body(family::Probe& p, AM_ITEM_DEF& rec) {
    if (p.caps.featureReportLength != kReportLength) return family::Verdict::Pass;
    std::uint8_t reply[54] = {};  // the name after byte 17 always ends in zeros
    reply[0] = 0;
    if (!plat::ActiveHidBus().GetFeature(p.h, reply, kReportLength)) return family::Verdict::Pass;
    if (std::memcmp(reply + 1, kSignature, sizeof kSignature) != 0) return family::Verdict::Pass;
    CopyToField(rec.name, family::WidenBytes(reply + kNameOffset, sizeof reply - kNameOffset));
    rec.firmwareRev = reply[7];
    rec.code3 = reply[8];
    rec.code1 = reply[9];
    rec.ops = kOperations;
    family::ReadProductString(p, rec);
    family::ReadManufacturerString(p, rec);
    family::SleepRandomMs(10, 19);
    if (!FilterAdmits(kType, rec.vendorId, rec.productId, rec.code1, 0, rec.code3)) return family::Verdict::Pass;
    return family::Verdict::Accept;
}

}  // namespace

int Detect(const std::u16string& path) {
    return family::RunDetector({kType, static_cast<int>(kType), DeviceMode::Query}, path, Body);
}

}  // namespace amlib::am
