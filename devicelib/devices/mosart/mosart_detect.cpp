// The Mosart receiver (type 7): answers feature report 1 with a three-letter
// tag; the classic receiver proves itself with indexed string 148.
#include <cstring>

#include "devicelib/devices/driver.h"
#include "devicelib/devices/family_common.h"
#include "devicelib/devices/mosart/mosart_settings.h"
#include "devicelib/util/text.h"
#include "platform/platform.h"

namespace amlib::mosart {
namespace {

constexpr std::uint32_t kType = 7;
constexpr std::uint16_t kUsagePageGeneric = 1;
constexpr std::uint16_t kUsageMouse = 2;
constexpr std::uint16_t kVendorA = 0x062A;         // only its 0x41xx products are Mosart receivers
constexpr std::uint16_t kVendorAProducts = 0x4100;
constexpr std::uint16_t kVendorB = 0x056E;         // any product
// The only product accepted when indexed string 148 cannot be read.
constexpr std::uint16_t kProductWithoutString = 0x410C;
constexpr std::size_t kReportLength = 9;
constexpr std::uint8_t kReportId = 1;
// Compared as three bytes at reply offsets 2 to 4, with no terminator.
constexpr char kWin8Tag[] = "MO8";
constexpr std::uint32_t kIndexedString = 148;
constexpr std::size_t kIndexedStringBytes = 128;
// The receiver needs a moment between the request and its answer, and
// between string requests.
constexpr std::uint32_t kPauseMs = 50;

// The Win8 receiver has no operations at all.
constexpr AM_OPERATIONS kClassicOperations = {
    .pairing = Pairing,
};

// For vendor 0x062A only the high byte of the product id counts. For example, 0x4123 & 0xFF00 =
// 0x4100 matches, while 0x4200 does not. Every product of vendor 0x056E matches.
bool IsMosartId(const plat::HidAttributes& a) {
    if (a.vendorId == kVendorA) return (a.productId & 0xFF00) == kVendorAProducts;
    return a.vendorId == kVendorB;
}

// The Win8 receiver takes its firmware revision from reply byte 5 and sets no operations.
family::Verdict Win8(family::Probe& p, AM_ITEM_DEF& rec, const std::uint8_t* reply) {
    CopyToField(rec.name, u"Mosart Win8");
    rec.firmwareRev = reply[5];
    plat::SleepMs(kPauseMs);
    family::ReadProductString(p, rec);
    return family::Verdict::Accept;
}

family::Verdict Classic(family::Probe& p, AM_ITEM_DEF& rec) {
    CopyToField(rec.name, u"Mosart");
    rec.ops = kClassicOperations;
    std::vector<std::uint8_t> s;
    const bool readable = family::ReadIndexedString(p, kIndexedString, kIndexedStringBytes, s);
    // A readable string must begin "23" followed by a zero byte. An unreadable one is accepted
    // only for product 0x410C.
    const bool accept = readable ? (s[0] == '2' && s[1] == '3' && s[2] == 0) : p.attrs.productId == kProductWithoutString;
    if (!accept) return family::Verdict::Pass;
    plat::SleepMs(kPauseMs);
    family::ReadProductString(p, rec);
    plat::SleepMs(kPauseMs);
    family::ReadManufacturerString(p, rec);
    rec.firmwareRev = s[3];
    return family::Verdict::Accept;
}

// Usage and ids are checked before any report is sent, so other devices never receive feature
// report 1.
family::Verdict Body(family::Probe& p, AM_ITEM_DEF& rec) {
    if (p.caps.usagePage != kUsagePageGeneric || p.caps.usage != kUsageMouse) return family::Verdict::Pass;
    if (!IsMosartId(p.attrs)) return family::Verdict::Pass;
    plat::HidBus& bus = plat::ActiveHidBus();
    // The request is all zero except the report id in byte 0.
    std::uint8_t request[kReportLength] = {kReportId};
    if (!bus.SetFeature(p.h, request, sizeof request)) return family::Verdict::Pass;
    plat::SleepMs(kPauseMs);
    // Byte 0 names the report to read back. A failed set or get passes the path on.
    std::uint8_t reply[kReportLength] = {kReportId};
    if (!bus.GetFeature(p.h, reply, sizeof reply)) return family::Verdict::Pass;
    if (std::memcmp(reply + 2, kWin8Tag, 3) == 0) return Win8(p, rec, reply);
    return Classic(p, rec);
}

}  // namespace

// Opens the device in query mode.
int Detect(const std::u16string& path) {
    return family::RunDetector({kType, static_cast<int>(kType), DeviceMode::Query}, path, Body);
}

}  // namespace amlib::mosart
