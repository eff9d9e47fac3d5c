// The PAR receiver (PAR2403 family): a receiver with up to five paired
// transmitters (types 14 and 15) or a single device (type 16). Indexed string
// 199 carries its whole identity, slots included.
#include <algorithm>
#include <array>
#include <cstring>
#include <span>

#include "devicelib/core/library_state.h"
#include "devicelib/devices/driver.h"
#include "devicelib/devices/family_common.h"
#include "devicelib/devices/par2403/par2403_detect.h"
#include "devicelib/devices/par2403/par2403_eeprom.h"
#include "devicelib/devices/par2403/par2403_firmware.h"
#include "devicelib/devices/par2403/par2403_settings.h"
#include "devicelib/devices/feature_transport.h"
#include "devicelib/devices/par2403/par2403_requests.h"
#include "devicelib/util/text.h"

namespace amlib::par2403 {
namespace {

constexpr std::uint32_t kTypeReceiver = 14;
constexpr std::uint32_t kTypeReceiver2 = 15;
constexpr std::uint32_t kTypeSingle = 16;
constexpr std::uint16_t kUsagePageGeneric = 1;
constexpr std::uint16_t kUsageMouse = 2;
constexpr std::uint16_t kFeatureLength = 65;
constexpr std::uint32_t kIdentityString = 199;
constexpr std::size_t kIdentityBytes = 240;
constexpr std::size_t kBufferBytes = 16384;

// Where the identity string keeps what.
enum : std::size_t {
    kTag = 2,             // "AP"
    kModel = 4,
    kCode1 = 5,
    kFirmware = 6,
    kBuild = 7,
    kKind = 8,            // 0: receiver, 1: single device, 2: second receiver kind (bit 7 ignored)
    kStatus1 = 9,
    kStatus2 = 10,
    kVersion = 11,        // three bytes, high first
    kInfo = 14,
    kSpareWord = 15,      // three bytes, high first
    kSlotsInUse = 18,     // bit v: slot v in use
    kSlotsConnected = 19, // bit v: slot v connected
    kSlotData = 20,       // nine bytes per slot
    kSingleName = 101,    // type 16: twenty bytes of 8-bit text
};
constexpr std::size_t kSlotDataBytes = 9;
constexpr std::size_t kSingleNameBytes = 20;
// Where each of a slot's nine identity bytes goes in the record's slot.
constexpr std::size_t kSlotByteFor[kSlotDataBytes] = {5, 6, 2, 3, 7, 4, 11, 12, 13};

constexpr std::uint32_t kBudgetMs = 20;
constexpr std::uint8_t kCommandButtonMask = 0x02;

int Send(plat::HidHandle h, const Report& request, std::uint32_t flags) {
    Report reply;
    return par2403::Send(h, request, reply, kBudgetMs, flags);
}

// 00 02 m d (mask low) (mask high) (1 if b != 0): m = 1 with the model code d,
// or m = d = 0 when the caller gives d = -1 (every model).
int AMLIB_CALL ButtonMask(unsigned int uniqueId, unsigned int mask, int b, unsigned int, int d) {
    std::u16string path;
    if (!family::PathOfUniqueId(uniqueId, path)) return 256;
    OpenedDevice dev(path, DeviceMode::Query);
    if (!dev) return 256;
    const bool oneModel = d != -1;
    Report command = {};
    command[1] = kCommandButtonMask;
    command[2] = oneModel ? 1 : 0;
    command[3] = oneModel ? static_cast<std::uint8_t>(d) : 0;
    command[4] = static_cast<std::uint8_t>(mask & 0xFF);
    command[5] = static_cast<std::uint8_t>((mask >> 8) & 0xFF);
    command[6] = b != 0 ? 1 : 0;
    Send(dev.get(), kUnlock, 0);
    Send(dev.get(), command, kSendOnly);
    Send(dev.get(), kLock, 0);
    return 1;
}

// A transmitter's EEPROM entries relay through the receiver, as the EEPROM
// exports do. The receiver itself has no state, PC-index, LED-flash or
// temporary-DPI operation.
constexpr AM_OPERATIONS kReceiverOperations = {
    .rfTest = RfTest,
    .pairing = Pairing,
    .removeTx = RemoveTx,
    .firmwareFile = ReceiverFirmwareFile,
    .firmwareData = ReceiverFirmwareData,
    .txFirmwareFile = TxFirmwareFile,
    .txFirmwareData = TxFirmwareData,
    .refresh = Refresh,
    .eepromWrite = EepromWrite,
    .txEepromWrite = TxEepromWrite,
    .eepromRead = EepromRead,
    .txEepromRead = TxEepromRead,
    .buttonMask = ButtonMask,
    .txButtonMask = TxButtonMask,
    .txPcIndex = TxPcIndex,
    .txLedFlash = TxLedFlash,
};
// The single device: its own EEPROM and the receiver's firmware file.
constexpr AM_OPERATIONS kSingleOperations = {
    .rfTest = RfTest,
    .firmwareFile = ReceiverFirmwareFile,
    .firmwareData = ReceiverFirmwareData,
    .refresh = Refresh,
    .eepromWrite = EepromWrite,
    .eepromRead = EepromRead,
};

std::uint32_t Be24(const std::uint8_t* b) { return (b[0] << 16) | (b[1] << 8) | b[2]; }

std::uint32_t TypeOf(std::uint8_t kind) {
    if (kind == 0) return kTypeReceiver;
    if ((kind & 0x7F) == 1) return kTypeSingle;
    if ((kind & 0x7F) == 2) return kTypeReceiver2;
    return kTypeReceiver;  // an unknown kind reads as the plain receiver
}

family::Verdict Single(family::Probe& p, AM_ITEM_DEF& rec, const std::uint8_t* s) {
    if (!FilterAdmits(kTypeSingle, 0, 0, rec.code1, 255, rec.code3)) return family::Verdict::Pass;
    rec.version = Be24(s + kVersion);
    rec.infoValue = s[kInfo];
    for (int i = 0; i < 6; ++i) rec.address[i] = s[kSlotData - i];  // bytes 20, 19, ..., 15
    CopyToField(rec.name, family::WidenBytes(s + kSingleName, kSingleNameBytes));
    rec.ops = kSingleOperations;
    family::AllocateBuffers(rec, kBufferBytes, 0);
    return family::Verdict::Accept;
}

family::Verdict Receiver(family::Probe& p, AM_ITEM_DEF& rec, const std::uint8_t* s) {
    rec.version = Be24(s + kVersion);
    rec.infoValue = s[kInfo];
    rec.spare116 = Be24(s + kSpareWord);
    FillSlots(rec, s);
    rec.code3 = rec.slots[0].bytes[2];
    bool admitted = false;
    for (int v = 0; v < 6 && !admitted; ++v) {
        if (v != 0 && !rec.slots[v].bytes[1]) continue;
        admitted = FilterAdmits(static_cast<int>(rec.type), 0, 0, rec.code1, 255, rec.slots[v].bytes[2]);
    }
    if (!admitted) return family::Verdict::Pass;
    rec.ops = kReceiverOperations;
    family::AllocateBuffers(rec, kBufferBytes, 0);
    return family::Verdict::Accept;
}

family::Verdict Body(family::Probe& p, AM_ITEM_DEF& rec) {
    std::vector<std::uint8_t> s;
    if (!family::ReadIndexedString(p, kIdentityString, kIdentityBytes, s)) return family::Verdict::Pass;
    if (s[kTag] != 'A' || s[kTag + 1] != 'P') return family::Verdict::Pass;
    if (p.caps.usage != kUsageMouse || p.caps.usagePage != kUsagePageGeneric ||
        p.caps.featureReportLength != kFeatureLength)
        return family::Verdict::Pass;
    CopyToField(rec.name, u"PAR_RX");
    rec.code3 = s[kModel];
    rec.code1 = s[kCode1];
    rec.firmwareRev = s[kFirmware];
    rec.slotInfo = s[kBuild];
    rec.type = TypeOf(s[kKind]);
    rec.statusByte1 = s[kStatus1];
    rec.statusByte2 = s[kStatus2];
    family::ReadProductString(p, rec);
    family::ReadManufacturerString(p, rec);
    return rec.type == kTypeSingle ? Single(p, rec, s.data()) : Receiver(p, rec, s.data());
}

}  // namespace

void FillSlots(AM_ITEM_DEF& rec, const std::uint8_t* s) {
    for (int v = 0; v < 6; ++v) {
        std::uint8_t* slot = rec.slots[v].bytes;
        slot[0] = (s[kSlotsInUse] >> v) & 1;
        slot[1] = (s[kSlotsConnected] >> v) & 1;
        const std::uint8_t* d = s + kSlotData + kSlotDataBytes * v;
        for (std::size_t i = 0; i < kSlotDataBytes; ++i) slot[kSlotByteFor[i]] = d[i];
    }
}

void RefreshFromIdentity(AM_ITEM_DEF& rec, const std::uint8_t* s) {
    rec.version = Be24(s + kVersion);
    if (rec.type == kTypeSingle) {
        rec.infoValue = s[kInfo];
        return;
    }
    rec.code3 = s[kModel];
    rec.code1 = s[kCode1];
    rec.firmwareRev = s[kFirmware];
    rec.slotInfo = s[kBuild];
    rec.statusByte1 = s[kStatus1];
    rec.statusByte2 = s[kStatus2];
    rec.spare116 = Be24(s + kSpareWord);
    FillSlots(rec, s);
}

int Detect(const std::u16string& path) {
    return family::RunDetector({kTypeReceiver, family::kNoPreCheck, DeviceMode::Query}, path, Body);
}

}  // namespace amlib::par2403
