// The gaming ARM receiver or mouse (type 3, or type 4 for the 8-bit line):
// 64-byte feature reports with report id 1 and an XOR in byte 63. Indexed
// string 199 carries its identity; its configuration lives in its EEPROM.
#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>

#include "devicelib/core/library_state.h"
#include "devicelib/devices/device_list.h"
#include "devicelib/devices/driver.h"
#include "devicelib/devices/family_common.h"
#include "devicelib/devices/family_gaming.h"
#include "devicelib/devices/feature_transport.h"
#include "devicelib/devices/driver.h"
#include "devicelib/devices/open_device.h"
#include "devicelib/gaming/eeprom_chunks.h"
#include "devicelib/util/text.h"

namespace amlib::gaming_arm {
namespace {

using namespace gaming;

constexpr std::uint32_t kFlagGaming = 4;
constexpr std::uint16_t kFeatureLength = 64;
constexpr std::uint16_t kUsagePage = 0xFF18;
constexpr std::uint16_t kUsage = 1;
constexpr std::uint32_t kIdentityString = 199;
constexpr std::size_t kIdentityBytes = 256;
// Identity string bytes below 11 here mark the 8-bit line.
constexpr std::uint8_t kFirstArmLine = 11;
constexpr std::size_t kBufferBytes = 65536;
constexpr std::size_t kScratchBytes = 256;
// The configuration the detector mirrors: everything before the macro data
// (DPI table, button tables, macro table and mode bytes).
constexpr std::uint32_t kConfigBytesArm = 1360;
constexpr std::uint32_t kConfigBytes8Bit = 1200;
constexpr std::uint32_t kEepromBytesArm = 16384;
constexpr std::uint32_t kEepromBytes8Bit = 8192;
constexpr std::size_t kReadChunk = 32;
constexpr std::size_t kChunkDataOffset = 2;  // reply bytes from 2 on

// EEPROM read commands of the two lines (byte 0 becomes the report id).
constexpr std::uint8_t kReadArm[] = {0x00, 0x02};
constexpr std::uint8_t kRead8Bit[] = {0x00, 0x01, 0x02};

int AMLIB_CALL Refresh(unsigned int uniqueId);

constexpr AM_OPERATIONS kArmOperations = {
    .refresh = Refresh,
    .eepromWrite = ArmEepromWrite,
    .eepromRead = ArmEepromRead,
};
constexpr AM_OPERATIONS k8BitOperations = {
    .refresh = Refresh,
    .eepromWrite = Arm8BitEepromWrite,
    .eepromRead = Arm8BitEepromRead,
};

bool ReadChunk(plat::HidHandle h, std::uint32_t type, std::uint32_t address, std::span<std::uint8_t> out) {
    std::array<std::uint8_t, kFeatureLength> request = {}, reply = {};
    const std::span<const std::uint8_t> head = type == kTypeArm8Bit ? std::span<const std::uint8_t>(kRead8Bit)
                                                                     : std::span<const std::uint8_t>(kReadArm);
    std::copy(head.begin(), head.end(), request.begin());
    std::size_t i = head.size();
    request[i++] = static_cast<std::uint8_t>(address & 0xFF);
    request[i++] = static_cast<std::uint8_t>((address >> 8) & 0xFF);
    request[i++] = static_cast<std::uint8_t>(out.size());
    if (SendFeatureCommand(h, GamingFraming(type), request, reply, 0, 0) != kTransportDone) return false;
    std::copy_n(reply.begin() + kChunkDataOffset, out.size(), out.begin());
    return true;
}

std::u16string Name(std::uint8_t code3) {
    return u"Gaming RX[" + NameAt(kDriver.models, code3) + u"]";
}

// The ARM line's report rate: bit 7 of the byte picks 32 or 16 per step.
float ArmRate(std::uint8_t b) { return static_cast<float>((b & 0x7F) * ((b & 0x80) ? 32 : 16) / 1000.0); }

void FillFromIdentity(AM_ITEM_DEF& rec, const std::uint8_t* s) {
    rec.firmwareRev = s[5];
    rec.detailCode = s[6];
    rec.code3 = s[7];
    rec.code1 = s[8];
    rec.code2 = s[9];
    std::memcpy(rec.infoBytes, s + 4, 4);
    if (s[4] < kFirstArmLine) {
        rec.type = kTypeArm8Bit;
        if (s[21] & 1) rec.flags |= kFlagGaming;
        rec.ops = k8BitOperations;
    } else {
        rec.type = kTypeArm;
        rec.flags |= kFlagGaming;
        rec.ops = kArmOperations;
        rec.rateValue = ArmRate(s[24]);
    }
}

std::uint32_t ConfigBytes(std::uint32_t type) { return type == kTypeArm8Bit ? kConfigBytes8Bit : kConfigBytesArm; }

bool ReadConfiguration(plat::HidHandle h, AM_ITEM_DEF& rec) {
    std::vector<std::uint8_t> config(ConfigBytes(rec.type));
    if (!ArmReadEeprom(h, rec.type, 0, config)) return false;
    Mirror(rec, 0, config);
    StoreDpiTable(rec, std::span<const std::uint8_t>(config).first(16));
    StoreEepromSize(rec, rec.type == kTypeArm8Bit ? kEepromBytes8Bit : kEepromBytesArm);
    return true;
}

// The mouse changes its DPI levels and profiles on its own buttons: the
// refresh reads the configuration again into the mirror (the EEPROM read
// operation keeps it) and the listed record's DPI cache. Under the command
// lock, as every EEPROM access, so no write interleaves with the read.
int AMLIB_CALL Refresh(unsigned int uniqueId) {
    const BufferUse use;
    AM_ITEM_DEF rec{};
    {
        std::lock_guard<std::mutex> lock(Lists().lock);
        const AM_ITEM_DEF* listed = FindDeviceByUniqueIdLocked(uniqueId);
        if (!listed) return 0;
        rec = *listed;
    }
    if (!rec.ops.eepromRead) return 0;
    std::vector<std::uint8_t> config(ConfigBytes(rec.type));
    {
        std::lock_guard<std::recursive_mutex> command(State().commandLock);
        OpenedDevice dev(FieldText(rec.path), DeviceMode::Query);
        if (!dev || rec.ops.eepromRead(dev.get(), 0, config.data(), static_cast<unsigned>(config.size()),
                                       rec.bufferA, rec.bufferB) != 1)
            return 0;
    }
    std::lock_guard<std::mutex> lock(Lists().lock);
    AM_ITEM_DEF* listed = FindDeviceByUniqueIdLocked(uniqueId);
    if (!listed || listed->bufferA != rec.bufferA) return 0;  // removed, or a new device under the id
    StoreDpiTable(*listed, std::span<const std::uint8_t>(config).first(16));
    return 1;
}

family::Verdict Body(family::Probe& p, AM_ITEM_DEF& rec) {
    if (p.caps.featureReportLength != kFeatureLength || p.caps.usage != kUsage || p.caps.usagePage != kUsagePage)
        return family::Verdict::Pass;
    std::vector<std::uint8_t> s;
    if (!family::ReadIndexedString(p, kIdentityString, kIdentityBytes, s)) return family::Verdict::Pass;
    if (s[2] != 'A' || s[3] != 'G') return family::Verdict::Pass;
    family::ReadProductString(p, rec);
    family::ReadManufacturerString(p, rec);
    FillFromIdentity(rec, s.data());
    if (!FilterAdmits(static_cast<int>(rec.type), rec.vendorId, rec.productId, rec.code1, rec.code2, rec.code3))
        return family::Verdict::Pass;
    family::AllocateBuffers(rec, kBufferBytes, kScratchBytes);
    if (!ReadConfiguration(p.h, rec)) return family::Verdict::Pass;
    CopyToField(rec.name, Name(rec.code3));
    return family::Verdict::Accept;
}

}  // namespace

int Detect(const std::u16string& path) {
    return family::RunDetector({kTypeArm, family::kNoPreCheck, DeviceMode::Query}, path, Body);
}

}  // namespace amlib::gaming_arm

namespace amlib::gaming {

bool ArmReadEeprom(plat::HidHandle h, std::uint32_t type, std::uint32_t address, std::span<std::uint8_t> out) {
    for (std::size_t done = 0; done < out.size(); done += gaming_arm::kReadChunk) {
        const std::size_t n = std::min(gaming_arm::kReadChunk, out.size() - done);
        if (!gaming_arm::ReadChunk(h, type, address + static_cast<std::uint32_t>(done), out.subspan(done, n)))
            return false;
    }
    return true;
}

}  // namespace amlib::gaming
