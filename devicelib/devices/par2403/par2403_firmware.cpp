// Firmware upgrades of a PAR receiver (types 14, 15, 16) and of the
// transmitters paired with it (logic records of types 14 and 15).
//
// The receiver (65-byte reports, report id 0, between unlock and lock):
//   00 03 01                        start: the receiver erases its image area,
//                                   answering busy until it is done (often
//                                   longer than the start's 8 ms budget)
//   00 03 02 w0 w1 w2 39 d0..d56    57 image bytes at offset w; not acknowledged
//   00 03 03 s0 s1 s2 cl ch 00      close with size and 16-bit sum; reply byte 2
//                                   is 1 when both match what it holds, else 0
//   00 03 04 01                     restart into the new image
// A transmitter, through the receiver's transmitter channel:
//   01                              enter update mode; its pending answer then
//                                   starts with 01
//   02 wl wh 1A d0..d25             26 image bytes at offset w; answered 02 wl wh
//   03 sl sh cl ch 00               close with size and sum; answered 03 sl sh
//                                   only when both match
#include "devicelib/devices/par2403/par2403_firmware.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <span>

#include "devicelib/devices/device_list.h"
#include "devicelib/devices/par2403/par2403_settings.h"
#include "devicelib/devices/feature_transport.h"
#include "devicelib/devices/firmware_image.h"
#include "devicelib/devices/firmware_upgrade.h"
#include "devicelib/devices/open_device.h"
#include "devicelib/devices/par2403/par2403_requests.h"
#include "devicelib/util/text.h"
#include "platform/platform.h"

namespace amlib::par2403 {
namespace {

using namespace amlib::firmware;

constexpr std::uint32_t kFrameMs = 20;

constexpr std::uint8_t kRxFirmware = 0x03;
constexpr std::uint8_t kRxStart = 0x01, kRxPiece = 0x02, kRxClose = 0x03, kRxRestart = 0x04;
constexpr std::size_t kRxPieceBytes = 57;
constexpr std::uint32_t kRxStartMs = 8, kRxCloseMs = 10;
constexpr std::uint32_t kRxAfterStartMs = 200, kRxBeforeRestartMs = 1000;
// The receiver answers busy while it erases its image area after the start,
// often longer than the start's 8 ms: the upgrade waits for it this long (as
// long as a transmitter may take to enter update mode) before it gives up.
constexpr std::uint32_t kRxReadyBudgetMs = 8000;
// The receiver's offsets are 24-bit: every piece, padded to its full length,
// must end inside that range.
constexpr std::size_t kRxMaxImageBytes = 0x1000000 / kRxPieceBytes * kRxPieceBytes;

constexpr std::uint8_t kTxStart = 0x01, kTxPiece = 0x02, kTxClose = 0x03;
constexpr std::size_t kTxPieceBytes = 26;
constexpr std::uint32_t kTxStartMs = 8000, kTxPieceMs = 200, kTxCloseMs = 1000;
constexpr std::uint32_t kPendingReadMs = 1000;
constexpr std::uint32_t kTxBeforeLockMs = 1000;
// A transmitter's offsets and size are 16-bit: a larger image would wrap and
// overwrite its own start. Every piece, padded to its full length, must end
// inside 64 KiB: 2520 pieces.
constexpr std::size_t kTxMaxImageBytes = 0x10000 / kTxPieceBytes * kTxPieceBytes;

constexpr std::size_t kSlotConnected = 1, kSlotVersion = 5, kSlotBuild = 6, kSlotIcKind = 11, kSlotSum = 12;

using par2403::Send;

int Send(plat::HidHandle h, const Report& request, std::uint32_t ms, std::uint32_t flags) {
    Report reply;
    return Send(h, request, reply, ms, flags);
}

float PercentOf(std::size_t w, std::size_t size) {
    return std::min(100.0f, static_cast<float>(w) * 100.0f / static_cast<float>(size + 1));
}

std::uint8_t IcKindFor(std::uint32_t type) {
    switch (type) {
        case 14: return 4;
        case 15: return 5;
        case 16: return 3;
        default: return 0xFF;  // fits no image
    }
}

// ---- the receiver ----

std::u16string ReceiverQuestion(const AM_FIRMWARE_DEF& fw, const AM_ITEM_DEF& dev) {
    const std::initializer_list<FormatArg> args = {(long long)dev.firmwareRev, (long long)dev.slotInfo,
                                                   (long long)(dev.statusByte1 + 256 * dev.statusByte2),
                                                   (long long)fw.version, (long long)fw.build, (long long)fw.sum};
    if (fw.version == dev.firmwareRev)
        return FormatText(
            u"原本版本:%d build %d , checksum:%04X\n檔案版本:%d build %d, checksum:%04X\n\n版本相同, 確認更新嗎?", args);
    return FormatText(
        u"原本版本:%d build %d, checksum:%04X\n檔案版本:%d build %d , checksum:%04X\n\n裝置版本較新, 確認更新成舊版嗎?",
        args);
}

// Waits, within the budget, until the receiver's status is no longer busy;
// that status (the reply to the last request) lands in `status`. False when
// it stays busy or cannot be read.
bool WaitUntilReady(plat::HidHandle h, Report& status) {
    const std::uint64_t deadline = plat::PreciseNowMs() + kRxReadyBudgetMs;
    do {
        // Each read-only request polls the status for up to 200 ms.
        const int result = Send(h, Report{}, status, 0, kReadOnly);
        if (result == kTransportDone) return true;
        if (result != kTransportBusy) return false;
    } while (plat::PreciseNowMs() < deadline);
    return false;
}

bool WaitUntilReady(plat::HidHandle h) {
    Report status;
    return WaitUntilReady(h, status);
}

// A piece goes out once the transport's busy poll sees the receiver ready;
// when that poll runs out the piece was not written, and goes again once
// the receiver is ready.
bool SendPiece(plat::HidHandle h, const Report& piece) {
    Report reply;
    const int result = Send(h, piece, reply, 0, kSendOnly | kNoReplySleep);
    if (result == kTransportDone) return true;
    return result == kTransportBusy && WaitUntilReady(h) &&
           Send(h, piece, reply, 0, kSendOnly | kNoReplySleep) == kTransportDone;
}

// The close goes out to a ready receiver, so a busy answer means it is still
// checking the image: its reply is the status once it is ready.
bool SendClose(plat::HidHandle h, const Report& close, Report& reply) {
    if (!WaitUntilReady(h)) return false;
    const int result = Send(h, close, reply, kRxCloseMs, 0);
    return result == kTransportDone || (result == kTransportBusy && WaitUntilReady(h, reply));
}

// The start: the receiver erases its image area, answering busy meanwhile.
// True once it is ready for the pieces.
bool ReceiverStart(plat::HidHandle h) {
    // Ready before the start, so a busy answer below is the erase.
    if (!WaitUntilReady(h)) return false;
    Report reply;
    const int started = Send(h, Request({0x00, kRxFirmware, kRxStart}), reply, kRxStartMs, 0);
    if (started != kTransportDone && started != kTransportBusy) return false;
    plat::SleepMs(kRxAfterStartMs);
    return WaitUntilReady(h);
}

// Pieces, then the close; 1 when the receiver holds the whole image.
bool ReceiverTransfer(plat::HidHandle h, std::span<const std::uint8_t> image, const AM_FIRMWARE_DEF& fw,
                      Progress& progress, bool& restart) {
    for (std::size_t w = 0; w < image.size(); w += kRxPieceBytes) {
        Report piece = Request({0x00, kRxFirmware, kRxPiece, static_cast<std::uint8_t>(w),
                                static_cast<std::uint8_t>(w >> 8), static_cast<std::uint8_t>(w >> 16),
                                static_cast<std::uint8_t>(kRxPieceBytes)});
        std::memcpy(piece.data() + 7, image.data() + w, std::min(kRxPieceBytes, image.size() - w));
        if (!SendPiece(h, piece)) return false;
        progress.Percent(PercentOf(w, image.size()));
        progress.Raise();
    }
    const std::uint32_t n = fw.size;
    Report reply;
    const Report close = Request({0x00, kRxFirmware, kRxClose, static_cast<std::uint8_t>(n),
                                  static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n >> 16),
                                  static_cast<std::uint8_t>(fw.sum), static_cast<std::uint8_t>(fw.sum >> 8), 0x00});
    if (!SendClose(h, close, reply)) return false;
    restart = reply[2] == 1;
    return restart;
}

// ---- a transmitter ----

std::u16string TxQuestion(const AM_FIRMWARE_DEF& fw, const AM_SLOT_DEF& slot) {
    const std::uint8_t* s = slot.bytes;
    const long long version = s[kSlotVersion], build = s[kSlotBuild];
    const long long sum = static_cast<long long>(std::uint32_t{s[kSlotSum]} | (std::uint32_t{s[kSlotSum + 1]} << 8) |
                                                 (std::uint32_t{s[kSlotSum + 2]} << 16) |
                                                 (std::uint32_t{s[kSlotSum + 3]} << 24));
    const long long mine = version * 256 + build, theirs = fw.version * 256LL + fw.build;
    if (theirs > mine)
        return FormatText(u"原本版本:%d build %d\n檔案版本:%d build %d , checksum:%04X\n\n確認更新嗎?",
                          {version, build, (long long)fw.version, (long long)fw.build, (long long)fw.sum});
    const std::initializer_list<FormatArg> args = {version, build, sum, (long long)fw.version, (long long)fw.build,
                                                   (long long)fw.sum};
    if (theirs == mine)
        return FormatText(
            u"原本版本:%d build %d, checksum:%04X \n檔案版本:%d build %d, checksum:%04X\n\n版本相同, 確認更新嗎?", args);
    return FormatText(
        u"原本版本:%d build %d, checksum:%04X \n檔案版本:%d build %d, checksum:%04X\n\n要更新成較舊的版本嗎?", args);
}

// Update mode through the transmitter channel, unless the transmitter
// already waits for an image; false when it does not answer.
bool TxUpdateMode(plat::HidHandle h, std::uint8_t slot) {
    Report pending;
    Send(h, Request({0x00, 0x05, slot}), pending, kPendingReadMs, 0);
    std::uint8_t answer[32];
    const std::uint8_t start[] = {kTxStart};
    return pending[2] == kTxStart || TransmitterChannel(h, slot, start, kTxStartMs, answer) != 0;
}

// Pieces and close through the transmitter channel; false on the first
// request the transmitter does not answer.
bool TxTransfer(plat::HidHandle h, std::uint8_t slot, std::span<const std::uint8_t> image, const AM_FIRMWARE_DEF& fw,
                Progress& progress) {
    std::uint8_t answer[32];
    for (std::size_t w = 0; w < image.size(); w += kTxPieceBytes) {
        progress.Percent(PercentOf(w, image.size()));
        progress.Raise();
        std::uint8_t piece[4 + kTxPieceBytes] = {kTxPiece, static_cast<std::uint8_t>(w),
                                                 static_cast<std::uint8_t>(w >> 8),
                                                 static_cast<std::uint8_t>(kTxPieceBytes)};
        std::memcpy(piece + 4, image.data() + w, std::min(kTxPieceBytes, image.size() - w));
        if (!TransmitterChannel(h, slot, piece, kTxPieceMs, answer)) return false;
    }
    const std::uint32_t n = fw.size;
    const std::uint8_t close[] = {kTxClose, static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                                  static_cast<std::uint8_t>(fw.sum), static_cast<std::uint8_t>(fw.sum >> 8), 0x00};
    return TransmitterChannel(h, slot, close, kTxCloseMs, answer) != 0;
}

// ---- the end of an upgrade ----

// A failed transfer locks the receiver again (when it could be opened) and
// reports the failure. A finished one is reported first, then `beforeLock`
// runs (the receiver's restart, a transmitter's settling pause) and the
// receiver is locked.
template <typename BeforeLock>
int CloseUpgrade(const OpenedDevice& h, bool done, Progress& progress, BeforeLock beforeLock) {
    if (!done) {
        if (h) Send(h.get(), kLock, kFrameMs, 0);
        return progress.Final(kStatusFailed, kTransferFailed);
    }
    progress.Add(kStatusFinished);
    progress.Raise();
    beforeLock();
    Send(h.get(), kLock, kFrameMs, 0);
    return kFinished;
}

}  // namespace

int AMLIB_CALL ReceiverFirmwareData(unsigned int uniqueId, const unsigned char* image, int size, int noConfirm,
                                    int showMessages) {
    UpgradeClaim claim(uniqueId, true, false);
    if (!claim.Found()) return kTransferFailed;
    if (claim.Busy()) return kUpgradeRunning;
    const AM_ITEM_DEF dev = claim.Record();
    const auto bytes = ImageSpan(image, size);
    const AM_FIRMWARE_DEF fw = ParseFirmware(bytes);
    Progress progress(uniqueId);
    if (fw.version == dev.firmwareRev) progress.Add(kStatusSameVersion);
    // An image without the identification block has IC kind 0, which fits
    // no receiver: the IC text.
    if (const std::u16string refusal = fw.icKind != IcKindFor(dev.type)                   ? u"IC不符!"
                                       : fw.noIdBlock || bytes.size() > kRxMaxImageBytes ? u"檔案錯誤!"
                                                                                          : u"";
        !refusal.empty()) {
        ShowIf(showMessages != 0, refusal);
        return progress.Final(kStatusRefused, kRefused);
    }
    // A newer image goes on without a question.
    if (fw.version <= dev.firmwareRev && !Confirmed(noConfirm != 0, ReceiverQuestion(fw, dev))) {
        return progress.Final(kStatusRefused, kDeclined);
    }
    OpenedDevice h(FieldText(dev.path), DeviceMode::Query);
    bool restart = false;
    bool done = false;
    if (h) {
        Send(h.get(), kUnlock, kFrameMs, 0);
        progress.Add(kStatusStarted);
        progress.Percent(0);
        progress.Raise();
        if (ReceiverStart(h.get())) {
            // The time of the transfer itself, not of the erase.
            const std::uint64_t start = plat::PreciseNowMs();
            done = ReceiverTransfer(h.get(), bytes, fw, progress, restart);
            progress.Elapsed(plat::PreciseNowMs() - start);
        }
    }
    return CloseUpgrade(h, done, progress, [&] {
        if (restart) {
            plat::SleepMs(kRxBeforeRestartMs);
            Send(h.get(), Request({0x00, kRxFirmware, kRxRestart, 0x01}), 0, kSendOnly);
        }
    });
}

int AMLIB_CALL ReceiverFirmwareFile(unsigned int uniqueId, const am_wchar* path, int noConfirm, int showMessages) {
    const std::vector<std::uint8_t> image = LoadImage(path);
    return ReceiverFirmwareData(uniqueId, image.data(), static_cast<int>(image.size()), noConfirm, showMessages);
}

int AMLIB_CALL TxFirmwareData(unsigned int uniqueId, const unsigned char* image, int size, int noConfirm,
                              int showMessages) {
    AM_ITEM_DEF rec{};
    {
        std::lock_guard<std::mutex> lock(Lists().lock);
        const AM_ITEM_DEF* found = FindLogicByUniqueIdLocked(uniqueId);
        if (!found) return kTransferFailed;
        rec = *found;
    }
    if (rec.txIndex == 0 || rec.txIndex >= kSlotCount) return kTransferFailed;
    const AM_SLOT_DEF slot = rec.slots[rec.txIndex];
    if (slot.bytes[kSlotConnected] == 0) {
        ShowIf(showMessages != 0, u"未偵測到連線");
        return kRefused;
    }
    UpgradeClaim claim(uniqueId, false, true);
    if (claim.Busy()) return kUpgradeRunning;
    const auto bytes = ImageSpan(image, size);
    const AM_FIRMWARE_DEF fw = ParseFirmware(bytes);
    Progress progress(uniqueId);
    if (fw.version == rec.firmwareRev) progress.Add(kStatusSameVersion);
    // The IC kind first: an image without the identification block has kind 0.
    if (const std::u16string refusal = fw.icKind != slot.bytes[kSlotIcKind]                    ? u"IC不符!"
                                       : fw.noIdBlock || bytes.size() > kTxMaxImageBytes ? u"檔案錯誤!"
                                                                                          : u"";
        !refusal.empty()) {
        ShowIf(showMessages != 0, refusal);
        return progress.Final(kStatusRefused, kRefused);
    }
    if (!Confirmed(noConfirm != 0, TxQuestion(fw, slot))) {
        return progress.Final(kStatusRefused, kDeclined);
    }
    OpenedDevice h(FieldText(rec.path), DeviceMode::Query);
    if (h) Send(h.get(), kUnlock, kFrameMs, 0);
    progress.Add(kStatusStarted);
    progress.Percent(0);
    progress.Raise();
    bool done = false;
    if (h && TxUpdateMode(h.get(), rec.txIndex)) {
        // The time of the transfer itself, not of the transmitter's erase.
        const std::uint64_t start = plat::PreciseNowMs();
        done = TxTransfer(h.get(), rec.txIndex, bytes, fw, progress);
        progress.Elapsed(plat::PreciseNowMs() - start);
    }
    return CloseUpgrade(h, done, progress, [] { plat::SleepMs(kTxBeforeLockMs); });
}

int AMLIB_CALL TxFirmwareFile(unsigned int uniqueId, const am_wchar* path, int noConfirm, int showMessages) {
    const std::vector<std::uint8_t> image = LoadImage(path);
    return TxFirmwareData(uniqueId, image.data(), static_cast<int>(image.size()), noConfirm, showMessages);
}

}  // namespace amlib::par2403
