// The vendor "BT" device (type 6): a Bluetooth device that answers input
// report 7 with its signature, codes and radio address.
#include <algorithm>
#include <cstring>

#include "devicelib/devices/bluetooth_name.h"
#include "devicelib/devices/driver.h"
#include "devicelib/devices/family_common.h"
#include "devicelib/devices/driver.h"
#include "devicelib/util/text.h"
#include "platform/platform.h"

namespace amlib::bt {
namespace {

constexpr std::uint32_t kType = 6;
constexpr std::uint32_t kFlagSetAtCreation = 16;
constexpr std::uint16_t kUsagePage = 0xFF31;
constexpr std::uint16_t kMinOutputLength = 31;
constexpr std::uint8_t kReportId = 7;
constexpr std::uint8_t kSignature[] = {0x12, 'B', 'T'};
// The device needs a moment between the request and its input report.
constexpr std::uint32_t kAnswerPauseMs = 2;
// The button mask: output report 07 01 0C 12 03 05 (mask low), zeros, 35 bytes.
constexpr std::uint8_t kButtonMaskHead[] = {kReportId, 0x01, 0x0C, 0x12, 0x03, 0x05};
constexpr std::size_t kButtonMaskLength = 35;

int AMLIB_CALL ButtonMask(unsigned int uniqueId, unsigned int mask, int, unsigned int, int) {
    std::u16string path;
    if (!family::PathOfUniqueId(uniqueId, path)) return 256;
    OpenedDevice dev(path, DeviceMode::Query);
    if (!dev) return 256;
    std::uint8_t report[kButtonMaskLength] = {};
    std::memcpy(report, kButtonMaskHead, sizeof kButtonMaskHead);
    report[sizeof kButtonMaskHead] = static_cast<std::uint8_t>(mask & 0xFF);
    plat::ActiveHidBus().SetOutputReport(dev.get(), report, sizeof report);
    return 1;
}

constexpr AM_OPERATIONS kOperations = {
    .buttonMask = ButtonMask,
};

void FillFromReply(AM_ITEM_DEF& rec, const std::uint8_t* r) {
    rec.firmwareRev = r[4];
    rec.code3 = r[5];
    rec.detailCode = r[7];
    // The device counts its rate in steps of 255, not 256.
    rec.rateValue = static_cast<float>((r[13] * 255 + r[12]) / 1000.0);
    std::memcpy(rec.address, r + 14, sizeof rec.address);
    CopyToField(rec.name, NameAt(kDriver.models, rec.code3));
    CopyToField(rec.chipName, NameAt(kDriver.sensors, rec.detailCode));
}

void NameFromBluetooth(AM_ITEM_DEF& rec) {
    BluetoothAddress address;
    std::copy_n(rec.address, address.size(), address.begin());
    std::u16string name;
    if (BluetoothFriendlyName(address, name)) CopyToField(rec.productString, name);
}

family::Verdict Body(family::Probe& p, AM_ITEM_DEF& rec) {
    if (p.caps.usagePage != kUsagePage || p.caps.outputReportLength < kMinOutputLength) return family::Verdict::Pass;
    plat::HidBus& bus = plat::ActiveHidBus();
    std::vector<std::uint8_t> request(p.caps.outputReportLength, 0);
    request[0] = kReportId;
    if (!bus.SetOutputReport(p.h, request.data(), request.size())) return family::Verdict::Pass;
    plat::SleepMs(kAnswerPauseMs);
    // The reply is read at the device's input length into a buffer that
    // always reaches byte 21, so a short report reads as zeros.
    std::vector<std::uint8_t> reply(std::max<std::size_t>(p.caps.inputReportLength, 64), 0);
    reply[0] = kReportId;
    if (p.caps.inputReportLength == 0 || !bus.GetInputReport(p.h, reply.data(), p.caps.inputReportLength))
        return family::Verdict::Pass;
    if (std::memcmp(reply.data() + 1, kSignature, sizeof kSignature) != 0) return family::Verdict::Pass;
    rec.flags |= kFlagSetAtCreation;
    FillFromReply(rec, reply.data());
    NameFromBluetooth(rec);
    family::ReadManufacturerString(p, rec);
    rec.ops = kOperations;
    return family::Verdict::Accept;
}

}  // namespace

int Detect(const std::u16string& path) {
    return family::RunDetector({kType, static_cast<int>(kType), DeviceMode::Query}, path, Body);
}

}  // namespace amlib::bt
