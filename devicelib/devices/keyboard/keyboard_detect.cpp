// The keyboard with a fixed serial number (type 250): known by its serial
// number string alone.
#include "devicelib/devices/driver.h"
#include "devicelib/devices/family_common.h"
#include "devicelib/util/text.h"

namespace amlib::keyboard {
namespace {

constexpr std::uint32_t kType = 250;
// A cheap test: only a 32-byte output report leads on to the serial-number read.
constexpr std::uint16_t kOutputLength = 32;
constexpr char16_t kSerial[] = u"TZR-PL846NV";
// 32 bytes is 16 UTF-16 units. The buffer holds 17, so the last unit stays a zero terminator.
constexpr std::size_t kSerialBytes = 32;

family::Verdict Body(family::Probe& p, AM_ITEM_DEF& rec) {
    if (p.caps.outputReportLength != kOutputLength) return family::Verdict::Pass;
    char16_t serial[kSerialBytes / sizeof(char16_t) + 1] = {};
    if (!plat::ActiveHidBus().GetSerialNumberString(p.h, serial, kSerialBytes)) return family::Verdict::Pass;
    // BoundedLength stops at 16 units, so an unterminated serial still gives a bounded string.
    const std::u16string text(serial, BoundedLength(serial, kSerialBytes / sizeof(char16_t)));
    // The whole text must equal the 11-character serial, so a longer or shorter string passes.
    if (text != kSerial) return family::Verdict::Pass;
    // The serial itself becomes the record's name.
    CopyToField(rec.name, text);
    family::ReadProductString(p, rec);
    family::ReadManufacturerString(p, rec);
    return family::Verdict::Accept;
}

}  // namespace

int Detect(const std::u16string& path) {
    return family::RunDetector({kType, static_cast<int>(kType), DeviceMode::ReadWrite}, path, Body);
}

}  // namespace amlib::keyboard
