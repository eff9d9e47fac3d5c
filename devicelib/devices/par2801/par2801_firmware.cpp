// Firmware upgrade of a PAR2801 device (types 2, 11, 12, 13).
//
// The device's update protocol (21-byte reports, report id 5):
//   05 0E 55 50                 enter update mode (then the words 0x12120000 and 10)
//   05 0B pl ph i d0..d15       write 16 bytes as write i of page p; bit 7 of i marks
//                               the page's last write. Its reply (and so the next
//                               status): 05 0B pl ph n c, n writes held, c = 1 when
//                               the page is complete
//   05 0C pl ph                 commit page p; reply 05 0C pl ph 1 once it is stored
//   05 0D s0 s1 s2 s3 cl ch     close: image size and 16-bit sum, low bytes first;
//                               the device checks both before it starts the image
// Pages are 1792 bytes (112 writes).
#include "devicelib/devices/par2801/par2801_firmware.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>

#include "devicelib/amlib.h"
#include "devicelib/devices/feature_transport.h"
#include "devicelib/devices/firmware_image.h"
#include "devicelib/devices/firmware_upgrade.h"
#include "devicelib/devices/open_device.h"
#include "devicelib/devices/par2801/par2801_framing.h"
#include "devicelib/util/text.h"
#include "platform/input.h"
#include "platform/platform.h"

namespace amlib::par2801 {
namespace {

using namespace amlib::firmware;

constexpr std::size_t kLength = framing::kPar2801.length;
using Report = std::array<std::uint8_t, kLength>;
constexpr std::uint8_t kReportId = framing::kPar2801.reportId;
constexpr std::uint8_t kUpdateMode = 0x0E, kPageWrite = 0x0B, kPageCommit = 0x0C, kClose = 0x0D;
constexpr std::uint8_t kLastWriteBit = 0x80;
constexpr std::uint32_t kUnlockWord = 0x12120000;
constexpr std::uint32_t kEraseWord = 10;
constexpr std::size_t kPageBytes = 1792;
constexpr std::size_t kWriteBytes = 16;
// A page is sent again, and a commit repeated, at most this often before the
// transfer counts as failed: a device that never confirms must not hang the
// upgrade thread.
constexpr int kMaxPageSends = 5;
constexpr int kMaxCommits = 20;

// The waits of the update protocol.
constexpr std::uint32_t kAfterUpdateModeMs = 150;
constexpr std::uint32_t kAfterEraseMs = 600;
constexpr std::uint32_t kType11ExtraMs = 2000;
constexpr std::uint32_t kBetweenWritesMs = 1;
constexpr std::uint32_t kBeforeCloseMs = 100;
constexpr std::uint32_t kAfterCloseMs = 500;
constexpr std::uint32_t kCommandMs = 20;

constexpr float kEveryWriteAbove = 99.6f;

std::uint8_t IcKindFor(std::uint32_t type) {
    switch (type) {
        case 11: return 1;
        case 12: return 2;
        case 13: return 3;
        default: return 0;
    }
}

Report Request(std::initializer_list<std::uint8_t> bytes) {
    Report r{};
    std::copy(bytes.begin(), bytes.end(), r.begin());
    return r;
}

// The refusal text, or empty when the image fits the device. An image
// without the identification block reads as IC kind 0 with codes 0, so it
// meets the checks in their order: IC kind, model, sensor, and only then
// the missing block.
std::u16string CheckImage(const AM_FIRMWARE_DEF& fw, const AM_ITEM_DEF& dev) {
    const bool typeKnown = dev.type == 2 || dev.type == 11 || dev.type == 12 || dev.type == 13;
    if (!typeKnown || fw.icKind != IcKindFor(dev.type)) return u"IC不符";
    const bool anyModel = plat::KeyIsDown(plat::kVkShift);
    if (!anyModel && fw.modelCode != dev.code3)
        return FormatText(u"裝置: %s\n檔案適用機種: %s\n\n機種不符!!", {FieldText(dev.name), FieldText(fw.modelName)});
    if (!anyModel && fw.detailCode != dev.detailCode)
        return FormatText(u"裝置Sensor: %s\n檔案適用Sensor: %s\n\nSensor不符!!",
                          {FieldText(dev.chipName), FieldText(fw.sensorName)});
    if (fw.noIdBlock) return u"檔案錯誤!";
    return {};
}

std::u16string Question(const AM_FIRMWARE_DEF& fw, const AM_ITEM_DEF& dev) {
    const long long devVersion = dev.firmwareRev, devBuild = dev.slotInfo;
    const long long devSum = dev.statusByte1 + 256 * dev.statusByte2;
    const long long mine = devVersion * 256 + devBuild, theirs = fw.version * 256LL + fw.build;
    const std::initializer_list<FormatArg> args = {devVersion, devBuild, devSum, (long long)fw.version,
                                                   (long long)fw.build, (long long)fw.sum};
    if (theirs > mine)
        return FormatText(u"原本版本:%d build %d , checksum:%04X\n檔案版本:%d build %d, checksum:%04X\n\n確認更新嗎?", args);
    if (theirs == mine)
        return FormatText(
            u"原本版本:%d build %d , checksum:%04X\n檔案版本:%d build %d, checksum:%04X\n\n版本相同, 確認更新嗎?", args);
    return FormatText(
        u"原本版本:%d build %d, checksum:%04X\n檔案版本:%d build %d , checksum:%04X\n\n裝置版本較新, 確認更新成舊版嗎?",
        args);
}

void EnterUpdateMode(unsigned int uniqueId, const AM_ITEM_DEF& dev, Progress& progress) {
    Report request = Request({kReportId, kUpdateMode, 0x55, 0x50});
    Report reply{};
    am_par2801_sendCommand(uniqueId, request.data(), reply.data(), kCommandMs, kSendOnly);
    plat::SleepMs(kAfterUpdateModeMs);
    am_par2801_sendCommand(uniqueId, kUnlockWord);
    progress.Add(kStatusStarted);
    progress.Raise();
    am_par2801_sendCommand(uniqueId, kEraseWord);
    plat::SleepMs(kAfterEraseMs);
    if (dev.type == 11) plat::SleepMs(kType11ExtraMs);
}

class Transfer {
public:
    Transfer(std::span<const std::uint8_t> image, const std::u16string& path, Progress& progress)
        : image_(image), path_(path), progress_(progress), total_(image.size() / kWriteBytes + 1) {}

    bool Run() {
        for (std::size_t page = 0; page * kPageBytes < image_.size(); ++page)
            if (!SendPage(page)) return false;
        return true;
    }

private:
    bool SendPage(std::size_t page) {
        for (int attempt = 0; attempt < kMaxPageSends; ++attempt) {
            OpenedDevice dev(path_, DeviceMode::Query);
            if (!dev) return false;
            WritePage(dev.get(), page, attempt == 0);
            Report status{}, request{};
            if (SendFeatureCommand(dev.get(), framing::kPar2801, request, status, 0, kReadOnly) != kTransportDone)
                return false;
            const bool received = status[1] == kPageWrite && status[2] == Low(page) && status[3] == High(page) &&
                                  status[5] == 1;
            if (received) return Commit(dev.get(), page);
        }
        return false;
    }

    void WritePage(plat::HidHandle h, std::size_t page, bool firstPass) {
        const std::size_t start = page * kPageBytes;
        const std::size_t bytes = std::min(kPageBytes, image_.size() - start);
        const std::size_t writes = (bytes + kWriteBytes - 1) / kWriteBytes;
        for (std::size_t i = 0; i < writes; ++i) {
            Report request = Request({kReportId, kPageWrite, Low(page), High(page),
                                      static_cast<std::uint8_t>(i | (i + 1 == writes ? kLastWriteBit : 0))});
            const std::size_t at = start + i * kWriteBytes;
            std::memcpy(request.data() + 5, image_.data() + at, std::min(kWriteBytes, image_.size() - at));
            Report reply{};
            SendFeatureCommand(h, framing::kPar2801, request, reply, 0, kSendOnly);
            if (firstPass) Written();
            plat::SleepMs(kBetweenWritesMs);
        }
    }

    void Written() {
        ++writes_;
        const float percent = std::min(100.0f, static_cast<float>(writes_) * 100.0f / static_cast<float>(total_));
        progress_.Percent(percent);
        const bool tenth = TenthWrite();
        if (tenth || percent > kEveryWriteAbove) progress_.Raise();
    }

    bool Commit(plat::HidHandle h, std::size_t page) {
        for (int i = 0; i < kMaxCommits; ++i) {
            Report request = Request({kReportId, kPageCommit, Low(page), High(page)});
            Report reply{};
            if (SendFeatureCommand(h, framing::kPar2801, request, reply, 0, 0) != kTransportDone) return false;
            if (reply[1] == kPageCommit && reply[2] == Low(page) && reply[3] == High(page) && reply[4] == 1)
                return true;
        }
        return false;
    }

    static std::uint8_t Low(std::size_t v) { return static_cast<std::uint8_t>(v & 0xFF); }
    static std::uint8_t High(std::size_t v) { return static_cast<std::uint8_t>((v >> 8) & 0xFF); }

    std::span<const std::uint8_t> image_;
    const std::u16string& path_;
    Progress& progress_;
    std::size_t total_;
    std::size_t writes_ = 0;
};

void Close(unsigned int uniqueId, const AM_FIRMWARE_DEF& fw) {
    const std::uint32_t n = fw.size;
    Report request = Request({kReportId, kClose, static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                              static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 24),
                              static_cast<std::uint8_t>(fw.sum), static_cast<std::uint8_t>(fw.sum >> 8)});
    Report reply{};
    am_par2801_sendCommand(uniqueId, request.data(), reply.data(), kCommandMs, kSendOnly);
}

}  // namespace

int AMLIB_CALL FirmwareData(unsigned int uniqueId, const unsigned char* image, int size, int noConfirm,
                            int showMessages) {
    UpgradeClaim claim(uniqueId, true, true);
    if (!claim.Found()) return kTransferFailed;
    if (claim.Busy()) return kUpgradeRunning;
    const AM_ITEM_DEF dev = claim.Record();
    const auto bytes = ImageSpan(image, size);
    const AM_FIRMWARE_DEF fw = ParseFirmware(bytes);
    Progress progress(uniqueId);
    if (fw.version == dev.firmwareRev) progress.Add(kStatusSameVersion);

    const std::u16string refusal = CheckImage(fw, dev);
    if (!refusal.empty()) {
        ShowIf(showMessages != 0, refusal);
        return progress.Final(kStatusRefused, kRefused);
    }
    if (!Confirmed(noConfirm != 0, Question(fw, dev))) {
        return progress.Final(kStatusRefused, kDeclined);
    }
    EnterUpdateMode(uniqueId, dev, progress);
    const std::uint64_t start = plat::PreciseNowMs();
    const std::u16string path = FieldText(dev.path);
    if (!Transfer(bytes, path, progress).Run()) {
        return progress.Final(kStatusFailed, kTransferFailed);
    }
    progress.Elapsed(plat::PreciseNowMs() - start);
    plat::SleepMs(kBeforeCloseMs);
    Close(uniqueId, fw);
    plat::SleepMs(kAfterCloseMs);
    return progress.Final(kStatusFinished, kFinished);
}

int AMLIB_CALL FirmwareFile(unsigned int uniqueId, const am_wchar* path, int noConfirm, int showMessages) {
    const std::vector<std::uint8_t> image = LoadImage(path);
    return FirmwareData(uniqueId, image.data(), static_cast<int>(image.size()), noConfirm, showMessages);
}

}  // namespace amlib::par2801
