// The AIT receiver's commands. The receiver takes a command only right after
// the unlock request, so every command here is preceded by one. Requests are
// 9-byte feature reports: byte 1 the command, bytes 2 to 7 its parameters,
// byte 8 the transport's checksum.
#include "devicelib/devices/ait/ait_settings.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <atomic>
#include <cstring>
#include <mutex>

#include "devicelib/devices/ait/ait_framing.h"
#include "devicelib/devices/device_list.h"
#include "devicelib/devices/family_common.h"
#include "devicelib/devices/feature_transport.h"
#include "devicelib/devices/open_device.h"
#include "platform/guarded.h"
#include "platform/platform.h"

namespace amlib::ait {
namespace {

constexpr std::size_t kLength = framing::kAit.length;
using Report = std::array<std::uint8_t, kLength>;

constexpr Report kUnlock = {0, 0, 0x12, 0x12, 0x12, 0x12, 0x12, 0x12, 0};
constexpr Report kIdentify = {0, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr Report kReportMode = {0, 0, 0, 0, 1, 0, 0, 0, 0};
// What the radio parameter bytes mean to the firmware is not known; the
// receiver wants them before it opens a pairing window.
constexpr Report kRadioParameter = {0, 0x05, 0x00, 0x0C, 0x12, 0xE7, 0, 0, 0};
constexpr Report kEepromOpen = {0, 0x14, 0x02, 0x13, 0, 0, 0, 0, 0};
constexpr Report kEepromClose = {0, 0x04, 0x02, 0x11, 0, 0, 0, 0, 0};
constexpr std::uint8_t kPairingWindow = 0x01;
constexpr std::uint8_t kPairingWindowArg = 0x13;
constexpr std::uint8_t kRfTest = 0x03;
constexpr std::uint8_t kEepromAccess = 0x04;
constexpr std::uint8_t kTaggedValue = 0x06;
constexpr std::uint8_t kTagState = 0xE0;
constexpr std::uint8_t kTagTempDpi = 0xD0;
constexpr std::uint8_t kRfChannelMax = 128;
constexpr std::uint8_t kRfChannelDefault = 32;

constexpr std::uint32_t kCommandMs = 8;
constexpr std::uint32_t kRfTestMs = 9;
constexpr std::uint32_t kQueryMs = 30;
constexpr std::uint32_t kEepromByteMs = 30;
constexpr std::size_t kEepromReadBlock = 7;  // reply bytes 2 to 8

// Pairing with reset first clears the pairing table: these three bytes at 16.
constexpr unsigned int kPairingResetAddress = 16;
constexpr unsigned char kPairingReset[] = {0x03, 0x05, 0xFF};
constexpr std::uint32_t kAfterResetMs = 10;

// Varies the state command's tag from call to call, across all threads; the
// receiver only needs it to differ from the previous one.
std::atomic<std::uint8_t> gStateSequence{0};

int Send(AM_HANDLE h, Report request, Report& reply, std::uint32_t ms) {
    reply.fill(0);
    return SendFeatureCommand(static_cast<plat::HidHandle>(h), framing::kAit, request, reply, ms, 0);
}

int Send(AM_HANDLE h, const Report& request, std::uint32_t ms) {
    Report reply;
    return Send(h, request, reply, ms);
}

int Unlocked(AM_HANDLE h, const Report& request, std::uint32_t ms, std::uint32_t unlockMs = kCommandMs) {
    Send(h, kUnlock, unlockMs);
    return Send(h, request, ms);
}

Report Command(std::initializer_list<std::uint8_t> bytesFrom1) {
    Report r{};
    std::copy(bytesFrom1.begin(), bytesFrom1.end(), r.begin() + 1);
    return r;
}

// 06 g p q (g ^ p ^ q): the receiver checks the fifth byte.
Report TaggedValue(std::uint8_t g, std::uint8_t p, std::uint8_t q) {
    return Command({kTaggedValue, g, p, q, static_cast<std::uint8_t>(g ^ p ^ q)});
}

int SendTaggedValue(unsigned int uniqueId, const Report& command) {
    std::u16string path;
    if (!family::PathOfUniqueId(uniqueId, path)) return 256;
    OpenedDevice dev(path, DeviceMode::Query);
    if (!dev) return 256;
    Unlocked(dev.get(), command, kCommandMs);
    return 1;
}

}  // namespace

unsigned char PairingTicks(unsigned char seconds) {
    return static_cast<unsigned char>(std::min(seconds * 1000u / 128u, 255u));
}

int AMLIB_CALL Pairing(AM_HANDLE h, unsigned char seconds, int reset) {
    if (reset) {
        EepromWrite(h, kPairingResetAddress, kPairingReset, sizeof kPairingReset, nullptr, nullptr);
        plat::SleepMs(kAfterResetMs);
    }
    Unlocked(h, kRadioParameter, kCommandMs);
    return Unlocked(h, Command({kPairingWindow, PairingTicks(seconds), kPairingWindowArg}), kCommandMs);
}

int AMLIB_CALL RfTest(AM_HANDLE h, int type, unsigned char channel) {
    const std::uint8_t kind = type == 1 ? 2 : type == 2 ? 4 : 3;
    const std::uint8_t ch = channel <= kRfChannelMax ? channel : kRfChannelDefault;
    return Unlocked(h, Command({kRfTest, kind, ch}), kRfTestMs, kRfTestMs);
}

int AMLIB_CALL SetState(unsigned int uniqueId, unsigned int state) {
    const std::uint8_t seq = static_cast<std::uint8_t>(gStateSequence.fetch_add(1) + 1);
    const std::uint8_t g = static_cast<std::uint8_t>(kTagState | (seq & 0x0F));
    return SendTaggedValue(uniqueId, TaggedValue(g, static_cast<std::uint8_t>(state), 0));
}

int AMLIB_CALL EepromWrite(AM_HANDLE h, unsigned int address, const unsigned char* data, unsigned int length,
                           unsigned char*, unsigned char*) {
    if (!data && length) return 0;
    Unlocked(h, kEepromOpen, kCommandMs);
    for (unsigned int i = 0; i < length; ++i) {
        const auto a = static_cast<std::uint8_t>(address + i);
        Unlocked(h, Command({kEepromAccess, 0x01, a, data[i]}), kEepromByteMs);
    }
    Unlocked(h, kEepromClose, kCommandMs);
    return 1;
}

int AMLIB_CALL EepromRead(AM_HANDLE h, unsigned int address, unsigned char* data, unsigned int length,
                          unsigned char*, unsigned char*) {
    if (!data && length) return 0;
    Unlocked(h, kEepromOpen, kCommandMs);
    for (unsigned int off = 0; off < length; off += kEepromReadBlock) {
        Send(h, kUnlock, kCommandMs);
        Report reply;
        Send(h, Command({kEepromAccess, 0x00, static_cast<std::uint8_t>(address + off)}), reply, kEepromByteMs);
        const std::size_t n = std::min<std::size_t>(kEepromReadBlock, length - off);
        std::memcpy(data + off, reply.data() + 2, n);
    }
    Unlocked(h, kEepromClose, kCommandMs);
    return 1;
}

// Reads identify and report mode again and updates the listed record the way
// the detector filled it.
int AMLIB_CALL Refresh(unsigned int uniqueId) {
    std::u16string path;
    if (!family::PathOfUniqueId(uniqueId, path)) return 0;
    OpenedDevice dev(path, DeviceMode::Query);
    if (!dev) return 0;
    Report r;
    if (Send(dev.get(), kIdentify, r, kQueryMs) == kTransportDone && r[1] == 'A' && r[2] == 'J') {
        std::lock_guard<std::mutex> lock(Lists().lock);
        if (AM_ITEM_DEF* rec = FindDeviceByUniqueIdLocked(uniqueId)) {
            rec->extraCode = r[4];
            rec->version = (r[6] << 16) | (r[7] << 8) | r[8];
            rec->infoValue = r[5];
        }
    }
    if (Send(dev.get(), kReportMode, r, kQueryMs) == kTransportDone && r[1] == 'I' && r[2] == 'R') {
        // The report mode's low two bits: 3, 2 and 0 map to rate codes; 1 keeps the code.
        const std::uint8_t m = r[3] & 3;
        std::lock_guard<std::mutex> lock(Lists().lock);
        if (AM_ITEM_DEF* rec = FindDeviceByUniqueIdLocked(uniqueId)) {
            rec->rateValue = static_cast<float>(m);
            if (m == 3) rec->rateCode = 2;
            if (m == 2) rec->rateCode = 30;
            if (m == 0) rec->rateCode = 90;
            rec->code3 = r[4];
        }
    }
    return 1;
}

}  // namespace amlib::ait

// Exported under its transport name, which clients bind to.
AMLIB_API int AMLIB_CALL am_ait_set_temp_dpi(unsigned int uniqueId, unsigned char x, unsigned char y) try {
    using namespace amlib::ait;
    return SendTaggedValue(uniqueId, TaggedValue(kTagTempDpi, x, y));
} catch (...) {
    return plat::Contained(0);
}
