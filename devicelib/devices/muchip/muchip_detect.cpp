// The Muchip and Nordic receivers (types 8 and 9): vendor page 0xFF12,
// commands as file-style writes and replies as reads. Reply byte 5 to 7 of
// the version request tell the two apart.
#include <algorithm>
#include <cstring>

#include "devicelib/devices/driver.h"
#include "devicelib/devices/family_common.h"
#include "devicelib/devices/muchip/muchip_settings.h"
#include "devicelib/devices/muchip/muchip_transport.h"
#include "devicelib/util/text.h"

namespace amlib::muchip {
namespace {

constexpr std::uint32_t kTypeMuchip = 8;
constexpr std::uint32_t kTypeNordic = 9;
constexpr std::uint16_t kUsagePage = 0xFF12;
constexpr std::uint16_t kMinReportLength = 7;
// Reply buffers reach at least this far, so a short report reads as zeros.
constexpr std::size_t kMinReplyBuffer = 64;

// Requests, their leading bytes; zeros follow to the output report length.
constexpr std::uint8_t kHello[] = {0x01};
constexpr std::uint8_t kVersion[] = {0x01, 0x03};
constexpr std::uint8_t kFirmware[] = {0x01, 0x01};
// The Muchip receiver's version reply carries "\"3D" in bytes 5 to 7.
constexpr std::uint8_t kMuchipMark[] = {0x22, '3', 'D'};

// The Nordic receiver has no operations.
constexpr AM_OPERATIONS kMuchipOperations = {
    .pairing = Pairing,
    .refresh = Refresh,
};

// Sends a request and returns the reply (zeros where nothing came).
std::vector<std::uint8_t> Ask(const family::Probe& p, std::span<const std::uint8_t> head) {
    std::vector<std::uint8_t> request(p.caps.outputReportLength, 0);
    std::copy(head.begin(), head.end(), request.begin());
    std::vector<std::uint8_t> reply(std::max<std::size_t>(p.caps.inputReportLength, kMinReplyBuffer), 0);
    MuchipSendCommand(p.h, request, std::span<std::uint8_t>(reply).first(p.caps.inputReportLength), true);
    return reply;
}

family::Verdict Body(family::Probe& p, AM_ITEM_DEF& rec) {
    if (p.caps.usagePage != kUsagePage || p.caps.inputReportLength < kMinReportLength ||
        p.caps.outputReportLength < kMinReportLength)
        return family::Verdict::Pass;
    const std::vector<std::uint8_t> hello = Ask(p, kHello);
    if (hello[1] != 1 && hello[1] != '1') return family::Verdict::Pass;
    const std::vector<std::uint8_t> v = Ask(p, kVersion);
    rec.infoValue = v[2];
    if (std::equal(std::begin(kMuchipMark), std::end(kMuchipMark), v.begin() + 5)) {
        rec.type = kTypeMuchip;
        rec.version = (v[3] << 8) | v[4];
        CopyToField(rec.name, u"Muchip RX");
        rec.ops = kMuchipOperations;
    } else {
        rec.type = kTypeNordic;
        rec.version = (v[3] << 16) | (v[4] << 8) | v[5];
        CopyToField(rec.name, u"Nordic RX");
    }
    rec.firmwareRev = Ask(p, kFirmware)[4];
    family::ReadProductString(p, rec);
    family::ReadManufacturerString(p, rec);
    return family::Verdict::Accept;
}

}  // namespace

int Detect(const std::u16string& path) {
    return family::RunDetector({kTypeNordic, static_cast<int>(kTypeNordic), DeviceMode::ReadWrite}, path, Body);
}

}  // namespace amlib::muchip
