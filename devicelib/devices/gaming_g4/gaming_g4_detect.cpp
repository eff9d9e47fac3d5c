// The gaming G4 mouse (type 5): 9-byte feature reports, report id 0, an XOR
// in byte 8 except for command 9, whose byte 8 carries data. Indexed string
// 199 carries its identity; its settings live in its EEPROM.
#include <algorithm>
#include <array>
#include <cstring>

#include "devicelib/core/library_state.h"
#include "devicelib/devices/driver.h"
#include "devicelib/devices/family_common.h"
#include "devicelib/devices/family_gaming.h"
#include "devicelib/devices/feature_transport.h"
#include "devicelib/devices/driver.h"
#include "devicelib/devices/gaming_g4/gaming_g4_framing.h"
#include "devicelib/gaming/eeprom_chunks.h"
#include "devicelib/util/text.h"
#include "platform/platform.h"

namespace amlib::gaming_g4 {
namespace {

using namespace gaming;
using Report = std::array<std::uint8_t, 9>;

// Body turns away any device whose report length, usage and usage page differ before it reads any
// string.
constexpr std::uint16_t kFeatureLength = 9;
constexpr std::uint16_t kUsagePageGeneric = 1;
constexpr std::uint16_t kUsageMouse = 2;
constexpr std::uint32_t kIdentityString = 199;
constexpr std::size_t kIdentityBytes = 1024;
constexpr std::uint32_t kCodesString = 198;
constexpr std::size_t kCodesBytes = 256;
// Firmware after this one tells its codes in indexed string 198.
constexpr std::uint8_t kLastFirmwareWithoutCodes = 27;
constexpr std::size_t kBufferBytes = 65536;
constexpr std::size_t kScratchBytes = 256;
// The whole 16-bit address range; the mark sits at its last two bytes.
constexpr std::uint32_t kEepromBytes = 65536;
constexpr std::size_t kDpiTableBytes = 16;
// The last two EEPROM bytes carry this mark once the mouse has been set up.
constexpr std::uint32_t kMarkAddress = 0xFFFE;
constexpr std::uint8_t kMark = 0x12;
// The current DPI stage; stages above 4 read as 0.
constexpr std::uint8_t kQuery[] = {0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x12};
constexpr std::uint8_t kHighestStage = 4;

// EEPROM access: six data bytes per report.
constexpr std::uint8_t kCommandEeprom = 0x05;
constexpr std::uint8_t kEepromRead = 0x01;
constexpr std::uint8_t kEepromCommit = 0x02;
constexpr std::uint8_t kCommandStage = 0x09;  // byte 8 carries data, not a checksum
constexpr std::uint8_t kEepromTail = 0x12;
// A staged piece fills bytes 3 to 8, which is why command 9 keeps byte 8 for data. A read returns
// at most 6 bytes, from reply byte 2.
constexpr std::size_t kPieceBytes = 6;
// A 32-byte chunk takes six staged pieces (five of 6 bytes, one of 2) and one commit.
constexpr std::size_t kWriteChunk = 32;
constexpr std::uint32_t kCommitPauseMs = 2;

// Only the EEPROM operations; the record gets no refresh.
constexpr AM_OPERATIONS kOperations = {
    .eepromWrite = G4EepromWrite,
    .eepromRead = G4EepromRead,
};

// The reply is zeroed first, so bytes the device leaves unset read as 0; the request is taken by
// value and is not changed here.
int Send(plat::HidHandle h, Report request, Report& reply) {
    reply.fill(0);
    return SendFeatureCommand(h, framing::kGamingG4, request, reply, 0, 0);
}

// Bytes: report id 0, command 5, sub-command, a 24-bit address low byte first, the count, the
// tail, and 0 in byte 8. A read of 2 bytes at 0xFFFE gives 00 05 01 FE FF 00 02 12 00.
Report EepromCommand(std::uint8_t sub, std::uint32_t address, std::size_t n) {
    return {0x00, kCommandEeprom, sub, static_cast<std::uint8_t>(address & 0xFF),
            static_cast<std::uint8_t>((address >> 8) & 0xFF), static_cast<std::uint8_t>((address >> 16) & 0xFF),
            static_cast<std::uint8_t>(n), kEepromTail, 0x00};
}

// The DPI table, the codes, the current stage and the set-up mark.
bool ReadSettings(family::Probe& p, AM_ITEM_DEF& rec) {
    std::array<std::uint8_t, kDpiTableBytes> table = {};
    if (!G4ReadEeprom(p.h, 0, table)) return false;
    Mirror(rec, 0, table);
    StoreDpiTable(rec, table);
    StoreEepromSize(rec, kEepromBytes);
    std::vector<std::uint8_t> codes;
    // From firmware 28 on; when the revision is lower or the string read fails, code1 to code3
    // keep their earlier values and detection goes on.
    if (rec.firmwareRev > kLastFirmwareWithoutCodes && family::ReadIndexedString(p, kCodesString, kCodesBytes, codes)) {
        rec.code3 = codes[0];
        rec.code1 = codes[1];
        rec.code2 = codes[2];
    }
    Report request = {}, reply;
    std::copy(std::begin(kQuery), std::end(kQuery), request.begin());
    if (Send(p.h, request, reply) != kTransportDone) return false;
    // A reply stage of 7 is stored as 0.
    const std::uint8_t stage = reply[2] > kHighestStage ? 0 : reply[2];
    StoreDpiLevel(rec, stage);
    StoreDpi(rec, stage, reply[3], reply[4]);
    std::array<std::uint8_t, 2> mark = {};
    if (!G4ReadEeprom(p.h, kMarkAddress, mark)) return false;
    // One matching byte is enough to skip the write. Otherwise detection itself writes the mark
    // into the mouse's EEPROM, and a failed write rejects the device.
    if (mark[0] != kMark && mark[1] != kMark) {
        const std::uint8_t set[] = {kMark, kMark};
        if (!G4WriteEeprom(p.h, kMarkAddress, set)) return false;
    }
    return true;
}

family::Verdict Body(family::Probe& p, AM_ITEM_DEF& rec) {
    if (p.caps.featureReportLength != kFeatureLength || p.caps.usage != kUsageMouse ||
        p.caps.usagePage != kUsagePageGeneric)
        return family::Verdict::Pass;
    std::vector<std::uint8_t> s;
    if (!family::ReadIndexedString(p, kIdentityString, kIdentityBytes, s)) return family::Verdict::Pass;
    if (s[2] != 'A' || s[3] != 'R' || s[4] != 'G') return family::Verdict::Pass;
    rec.firmwareRev = s[5];
    rec.detailCode = s[6];
    // The buffers and operations are in place before ReadSettings stores the mirror, DPI values
    // and EEPROM size.
    family::AllocateBuffers(rec, kBufferBytes, kScratchBytes);
    rec.ops = kOperations;
    if (!ReadSettings(p, rec)) return family::Verdict::Pass;
    // The name is taken by code3 only now, because ReadSettings may have replaced code3 from
    // string 198.
    CopyToField(rec.name, NameAt(kDriver.models, rec.code3));
    CopyToField(rec.chipName, NameAt(kDriver.sensors, rec.detailCode));
    family::ReadProductString(p, rec);
    family::ReadManufacturerString(p, rec);
    // The filter runs after all device requests, the mark write included, so a device it refuses
    // may already carry the mark.
    if (!FilterAdmits(static_cast<int>(kTypeG4), rec.vendorId, rec.productId, rec.code1, rec.code2, rec.code3))
        return family::Verdict::Pass;
    return family::Verdict::Accept;
}

}  // namespace

int Detect(const std::u16string& path) {
    return family::RunDetector({kTypeG4, static_cast<int>(kTypeG4), DeviceMode::Query}, path, Body);
}

}  // namespace amlib::gaming_g4

namespace amlib::gaming {

bool G4ReadEeprom(plat::HidHandle h, std::uint32_t address, std::span<std::uint8_t> out) {
    using namespace gaming_g4;
    // Six bytes per request: 16 bytes at address 0 go out as 6 at 0, 6 at 6 and 4 at 12.
    for (std::size_t done = 0; done < out.size(); done += kPieceBytes) {
        const std::size_t n = std::min(kPieceBytes, out.size() - done);
        Report reply;
        if (Send(h, EepromCommand(kEepromRead, address + static_cast<std::uint32_t>(done), n), reply) !=
            kTransportDone)
            return false;
        std::copy_n(reply.begin() + 2, n, out.begin() + static_cast<std::ptrdiff_t>(done));
    }
    return true;
}

bool G4WriteEeprom(plat::HidHandle h, std::uint32_t address, std::span<const std::uint8_t> data) {
    using namespace gaming_g4;
    // Each chunk of up to 32 bytes is staged in pieces at offsets counted from the chunk, then
    // committed once at address plus chunk with its length.
    for (std::size_t chunk = 0; chunk < data.size(); chunk += kWriteChunk) {
        const std::size_t n = std::min(kWriteChunk, data.size() - chunk);
        Report reply;
        // The chunk is staged six bytes at a time, then committed at its address.
        for (std::size_t off = 0; off < n; off += kPieceBytes) {
            // The remaining bytes stay zero, so the last short piece is padded with zeros.
            Report piece = {0x00, kCommandStage, static_cast<std::uint8_t>(off)};
            std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(chunk + off), std::min(kPieceBytes, n - off),
                        piece.begin() + 3);
            if (Send(h, piece, reply) != kTransportDone) return false;
        }
        if (Send(h, EepromCommand(kEepromCommit, address + static_cast<std::uint32_t>(chunk), n), reply) !=
            kTransportDone)
            return false;
        // The pause follows each commit before the next chunk is staged.
        plat::SleepMs(kCommitPauseMs);
    }
    return true;
}

}  // namespace amlib::gaming
