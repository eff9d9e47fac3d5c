// The EEPROM of a transmitter behind a PAR receiver, relayed through the
// receiver's transmitter channel, with a cache of the transmitter's EEPROM in
// the logic record's buffers (bufferA: one byte per address, bufferB: one
// validity byte per address).
//
// The transmitter answers a read with 09 00 lo and the bytes from offset 3;
// it takes a write as staged pieces (09 01 offset count bytes) and a commit
// of the staged block (09 02 lo hi count). The receiver only relays between
// its unlock and lock requests, and the lock request goes out on every
// ending so the receiver is never left unlocked.
#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <span>

#include "devicelib/core/library_state.h"
#include "devicelib/devices/device_list.h"
#include "devicelib/devices/driver.h"
#include "devicelib/devices/eeprom_cache.h"
#include "devicelib/devices/feature_transport.h"
#include "devicelib/devices/open_device.h"
#include "devicelib/devices/par2403/par2403_eeprom.h"
#include "devicelib/devices/par2403/par2403_requests.h"
#include "devicelib/devices/par2403/par2403_settings.h"
#include "devicelib/devices/settings_commands.h"
#include "devicelib/util/text.h"

namespace amlib::par2403 {
namespace {

using eeprom::Cache;

constexpr std::uint32_t kTypeReceiver = 14;
constexpr std::uint32_t kTypeReceiver2 = 15;
constexpr std::uint32_t kReceiverBudgetMs = 20;

constexpr std::uint8_t kTxEeprom = 0x09;
constexpr std::uint8_t kTxRead = 0x00, kTxStage = 0x01, kTxCommit = 0x02;
constexpr unsigned kReadChunk = 28;       // answer bytes 3 to 30
constexpr std::size_t kAnswerData = 3;
constexpr unsigned kWriteBlock = 128;
constexpr unsigned kWritePiece = 26;      // 4 header bytes + 26 fill the channel's 30
constexpr std::uint32_t kReadBudgetMs = 200;
constexpr std::uint32_t kPieceBudgetMs = 400;
constexpr std::uint32_t kCommitBudgetMs = 2200;
// Give up after more than this many failed requests in a row.
constexpr int kMaxConsecutiveFailures = 10;

void SendToReceiver(plat::HidHandle h, const Report& request) {
    Report reply;
    Send(h, request, reply, kReceiverBudgetMs, 0);
}

std::uint8_t Low(unsigned v) { return static_cast<std::uint8_t>(v & 0xFF); }
std::uint8_t High(unsigned v) { return static_cast<std::uint8_t>((v >> 8) & 0xFF); }

// A transmitter's logic record: a receiver's type with a slot.
bool IsRelayedTransmitter(const AM_ITEM_DEF& rec) {
    return (rec.type == kTypeReceiver || rec.type == kTypeReceiver2) && rec.txIndex != 0;
}

bool SlotInUseOf(const AM_ITEM_DEF& rec) { return rec.txIndex < kSlotCount && SlotInUse(rec, rec.txIndex); }

// 1 done, 0 gave up.
int ReadChunks(plat::HidHandle h, std::uint8_t slot, unsigned address, unsigned char* data, unsigned length,
               const Cache& cache) {
    int failures = 0;
    unsigned done = 0;
    while (done < length) {
        const unsigned at = address + done;
        const unsigned n = std::min(kReadChunk, length - done);
        if (cache.AllValid(at, n)) {
            cache.CopyOut(at, data + done, n);
            done += n;
            continue;
        }
        const std::uint8_t request[] = {kTxEeprom, kTxRead, Low(at), High(at)};
        std::uint8_t answer[32];
        if (!TransmitterChannel(h, slot, request, kReadBudgetMs, answer)) {
            if (++failures > kMaxConsecutiveFailures) return 0;
            continue;
        }
        failures = 0;
        std::memcpy(data + done, answer + kAnswerData, n);
        cache.StoreRead(at, answer + kAnswerData, n);
        done += n;
    }
    return 1;
}

// Stages one block in pieces and commits it: 1 done, 0 failed.
int WriteBlock(plat::HidHandle h, std::uint8_t slot, unsigned at, const unsigned char* block, unsigned n) {
    int failures = 0;
    for (unsigned offset = 0; offset < n;) {
        const unsigned count = std::min(kWritePiece, n - offset);
        std::uint8_t request[4 + kWritePiece] = {kTxEeprom, kTxStage, static_cast<std::uint8_t>(offset),
                                                 static_cast<std::uint8_t>(count)};
        std::memcpy(request + 4, block + offset, count);
        std::uint8_t answer[32];
        if (!TransmitterChannel(h, slot, std::span<const std::uint8_t>(request, 4 + count), kPieceBudgetMs,
                                         answer)) {
            if (++failures > kMaxConsecutiveFailures) return 0;
            continue;
        }
        failures = 0;
        offset += count;
    }
    const std::uint8_t commit[] = {kTxEeprom, kTxCommit, Low(at), High(at), static_cast<std::uint8_t>(n)};
    std::uint8_t answer[32];
    return TransmitterChannel(h, slot, commit, kCommitBudgetMs, answer);
}

// Between the receiver's unlock and lock requests; the caller holds the
// command lock.
int RelayRead(plat::HidHandle h, std::uint8_t slot, unsigned address, unsigned char* data, unsigned length,
              const Cache& cache) {
    SendToReceiver(h, kUnlock);
    const int result = ReadChunks(h, slot, address, data, length, cache);
    SendToReceiver(h, kLock);
    return result;
}

int RelayWrite(plat::HidHandle h, std::uint8_t slot, unsigned address, const unsigned char* data, unsigned length) {
    SendToReceiver(h, kUnlock);
    int result = 1;
    for (unsigned done = 0; done < length && result == 1; done += kWriteBlock) {
        const unsigned n = std::min(kWriteBlock, length - done);
        result = WriteBlock(h, slot, address + done, data + done, n);
    }
    SendToReceiver(h, kLock);
    return result;
}

// The operations get the receiver's handle and the logic record's buffers:
// the buffers are the transmitter's own, so they tell its slot. False when no
// listed transmitter owns them.
bool SlotOfBuffers(const unsigned char* bufferA, const unsigned char* bufferB, std::uint8_t& slot, bool& inUse) {
    if (!bufferA || !bufferB) return false;
    DeviceLists& l = Lists();
    std::lock_guard<std::mutex> lock(l.lock);
    for (const AM_ITEM_DEF& r : l.logic) {
        if (r.bufferA != bufferA || r.bufferB != bufferB || !IsRelayedTransmitter(r)) continue;
        slot = r.txIndex;
        inUse = SlotInUseOf(r);
        return true;
    }
    return false;
}

int TransmitterRead(const AM_ITEM_DEF& rec, unsigned int address, unsigned char* data, unsigned int length) {
    if (rec.uniqueId == 0) return settings::kUnsupported;
    if (!SlotInUseOf(rec)) return 0;
    if (length > 0 && !data) return 0;
    std::lock_guard<std::recursive_mutex> command(State().commandLock);
    OpenedDevice dev(FieldText(rec.path), DeviceMode::Query);
    if (!dev) return 0;
    return RelayRead(dev.get(), rec.txIndex, address, data, length, Cache(rec.bufferA, rec.bufferB));
}

int TransmitterWrite(const AM_ITEM_DEF& rec, unsigned int address, const unsigned char* data, unsigned int length) {
    if (rec.uniqueId == 0) return settings::kUnsupported;
    if (length > 0 && !data) return 0;
    std::lock_guard<std::recursive_mutex> command(State().commandLock);
    OpenedDevice dev(FieldText(rec.path), DeviceMode::Query);
    if (!dev) return 0;
    // The next read fetches these addresses from the transmitter, whatever
    // the write's outcome.
    Cache(rec.bufferA, rec.bufferB).StoreWritten(address, data, length);
    if (!SlotInUseOf(rec)) return 0;
    return RelayWrite(dev.get(), rec.txIndex, address, data, length);
}

}  // namespace

constexpr EepromRelay kTxEepromRelay{IsRelayedTransmitter, TransmitterRead, TransmitterWrite};

int AMLIB_CALL TxEepromRead(AM_HANDLE h, unsigned int address, unsigned char* data, unsigned int length,
                            unsigned char* bufferA, unsigned char* bufferB) {
    const BufferUse use;  // the buffers outlive the call, even if the record goes
    std::uint8_t slot = 0;
    bool inUse = false;
    if (!h || !SlotOfBuffers(bufferA, bufferB, slot, inUse) || !inUse) return 0;
    if (length > 0 && !data) return 0;
    std::lock_guard<std::recursive_mutex> command(State().commandLock);
    return RelayRead(static_cast<plat::HidHandle>(h), slot, address, data, length, Cache(bufferA, bufferB));
}

int AMLIB_CALL TxEepromWrite(AM_HANDLE h, unsigned int address, const unsigned char* data, unsigned int length,
                             unsigned char* bufferA, unsigned char* bufferB) {
    const BufferUse use;
    std::uint8_t slot = 0;
    bool inUse = false;
    if (!h || !SlotOfBuffers(bufferA, bufferB, slot, inUse)) return 0;
    if (length > 0 && !data) return 0;
    Cache(bufferA, bufferB).StoreWritten(address, data, length);
    if (!inUse) return 0;
    std::lock_guard<std::recursive_mutex> command(State().commandLock);
    return RelayWrite(static_cast<plat::HidHandle>(h), slot, address, data, length);
}

}  // namespace amlib::par2403
