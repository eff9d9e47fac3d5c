// The PAR receiver's setting commands, its transmitters' commands relayed
// through the receiver, and the refresh that keeps its transmitter slots and
// their logic records current. Every command to the receiver sits between the
// unlock and the lock request; 65-byte feature reports, report id 0.
#include "devicelib/devices/par2403/par2403_settings.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <vector>

#include "devicelib/core/library_state.h"
#include "devicelib/devices/device_list.h"
#include "devicelib/devices/family_common.h"
#include "devicelib/devices/par2403/par2403_detect.h"
#include "devicelib/devices/feature_transport.h"
#include "devicelib/devices/insert.h"
#include "devicelib/devices/open_device.h"
#include "devicelib/devices/par2403/par2403_requests.h"
#include "devicelib/util/text.h"

namespace amlib::par2403 {
namespace {

constexpr std::uint32_t kBudgetMs = 20;

constexpr std::uint8_t kPairing = 0x01;
constexpr std::uint8_t kRemoveTx = 0x06;
constexpr std::uint8_t kRfTest = 0x07;

// The transmitter channel: 00 04 slot (n + 2) 90 hands n request bytes to a
// transmitter; 00 05 slot reads what it answered last (reply bytes 2 to 33).
constexpr std::uint8_t kChannelSend = 0x04;
constexpr std::uint8_t kChannelRead = 0x05;
constexpr std::uint8_t kChannelMark = 0x90;
constexpr std::uint32_t kChannelSendMs = 8;
constexpr std::uint32_t kChannelReadMs = 1000;
constexpr std::size_t kChannelMaxRequest = 30;
constexpr std::size_t kChannelAnswer = 32;
constexpr std::size_t kChannelEcho = 3;  // the answer starts with the request's first bytes
// The transmitter's answer comes over the air some milliseconds after the
// request; asking the receiver again at once would only spin a core (and, on
// a fast path, pile up thousands of requests a second).
constexpr std::uint32_t kChannelPollPauseMs = 1;

constexpr std::uint32_t kTypeReceiver = 14;
constexpr std::uint32_t kTypeReceiver2 = 15;
constexpr std::uint32_t kIdentityString = 199;
constexpr std::size_t kIdentityBytes = 1024;
constexpr std::size_t kSlotConnected = 1;
constexpr std::size_t kSlotModel = 2;
constexpr std::size_t kSlotRate = 4;
constexpr std::size_t kSlotExtra = 5;
constexpr std::size_t kSlotInfo = 6;

using par2403::Send;

int Send(plat::HidHandle h, const Report& request, std::uint32_t flags) {
    Report reply;
    return Send(h, request, reply, kBudgetMs, flags);
}

// Unlock, the command, lock; the command's result.
int Framed(plat::HidHandle h, const Report& command, std::uint32_t flags) {
    Send(h, kUnlock, 0);
    const int result = Send(h, command, flags);
    Send(h, kLock, 0);
    return result;
}

struct Target {
    std::u16string path;
    std::uint8_t txIndex = 0;
};

bool TargetOf(unsigned int uniqueId, Target& t) {
    std::lock_guard<std::mutex> lock(Lists().lock);
    const AM_ITEM_DEF* rec = FindDeviceByUniqueIdLocked(uniqueId);
    if (!rec) rec = FindLogicByUniqueIdLocked(uniqueId);
    if (!rec) return false;
    t.path = FieldText(rec->path);
    t.txIndex = rec->txIndex;
    return !t.path.empty();
}

// Opens the transmitter's receiver, relays the request inside the unlock and
// lock requests: 256 when the record is unknown or cannot be opened, else 1.
int RelayToTransmitter(unsigned int uniqueId, std::initializer_list<std::uint8_t> bytes) {
    Target t;
    if (!TargetOf(uniqueId, t)) return 256;
    OpenedDevice dev(t.path, DeviceMode::Query);
    if (!dev) return 256;
    std::uint8_t answer[kChannelAnswer];
    Send(dev.get(), kUnlock, 0);
    TransmitterChannel(dev.get(), t.txIndex, std::span<const std::uint8_t>(bytes.begin(), bytes.size()), kBudgetMs,
                       answer);
    Send(dev.get(), kLock, 0);
    return 1;
}

std::uint8_t Low(unsigned int v) { return static_cast<std::uint8_t>(v & 0xFF); }
std::uint8_t High(unsigned int v) { return static_cast<std::uint8_t>((v >> 8) & 0xFF); }

}  // namespace

int TransmitterChannel(plat::HidHandle h, std::uint8_t slot, std::span<const std::uint8_t> request,
                       std::uint32_t budgetMs, std::uint8_t (&answer)[32]) {
    if (request.size() > kChannelMaxRequest) return 0;
    Report send = Request({0x00, kChannelSend, slot, static_cast<std::uint8_t>(request.size() + 2), kChannelMark});
    std::copy(request.begin(), request.end(), send.begin() + 5);
    Report reply;
    Send(h, send, reply, kChannelSendMs, 0);
    const std::size_t echo = std::min(request.size(), kChannelEcho);
    const Polled result = PollWithinBudget(plat::NowUs(), budgetMs, kChannelPollPauseMs, [&] {
        Send(h, Request({0x00, kChannelRead, slot}), reply, kChannelReadMs, 0);
        const bool echoed =
            std::equal(request.begin(), request.begin() + static_cast<std::ptrdiff_t>(echo), reply.begin() + 2);
        return echoed ? Polled::Done : Polled::NotYet;
    });
    if (result != Polled::Done) return 0;
    std::memcpy(answer, reply.data() + 2, kChannelAnswer);
    return 1;
}

int AMLIB_CALL Pairing(AM_HANDLE h, unsigned char seconds, int) {
    return Framed(static_cast<plat::HidHandle>(h), Request({0x00, kPairing, seconds}), 0);
}

int AMLIB_CALL RfTest(AM_HANDLE h, int type, unsigned char channel) {
    return Framed(static_cast<plat::HidHandle>(h),
                  Request({0x00, kRfTest, static_cast<std::uint8_t>(type), channel}), kSendOnly);
}

int AMLIB_CALL RemoveTx(unsigned int uniqueId) {
    Target t;
    if (!TargetOf(uniqueId, t)) return 256;
    OpenedDevice dev(t.path, DeviceMode::Query);
    if (!dev) return 256;
    Framed(dev.get(), Request({0x00, kRemoveTx, 0x01, t.txIndex}), kSendOnly);
    return 1;
}

int AMLIB_CALL TxPcIndex(unsigned int uniqueId, unsigned int index) {
    return RelayToTransmitter(uniqueId, {0x08, 0x01, Low(index), 0x00});
}

int AMLIB_CALL TxButtonMask(unsigned int uniqueId, unsigned int mask, int b, unsigned int c, int) {
    const std::uint8_t flags = static_cast<std::uint8_t>((b != 0 ? 1 : 0) + (c != 0 ? 2 : 0));
    return RelayToTransmitter(uniqueId, {0x05, Low(mask), High(mask), flags});
}

// Off (b = 0), flash a times with b (a and b set), or on for b.
int AMLIB_CALL TxLedFlash(unsigned int uniqueId, unsigned int a, unsigned int b) {
    Target t;
    if (!TargetOf(uniqueId, t)) return 256;
    if (t.txIndex == 0) return 1;
    if (b == 0) return RelayToTransmitter(uniqueId, {0x06, 0x00, 0x00, 0x00, 0x00, 0x00});
    if (a != 0) return RelayToTransmitter(uniqueId, {0x06, 0x01, Low(a), High(a), Low(b), 0x00});
    return RelayToTransmitter(uniqueId, {0x06, 0x02, Low(b), High(b), 0x00, 0x00});
}

namespace {

enum class SlotChange { None, Added, Changed, Removed };

struct RefreshOutcome {
    AM_ITEM_DEF device{};
    std::array<SlotChange, kSlotCount> change{};
    std::array<AM_ITEM_DEF, kSlotCount> record{};  // the slot's logic record, for its event
};

// Under the device list lock: brings the transmitters' logic records in line
// with the device's fresh slots.
void SyncSlotsLocked(DeviceLists& l, const AM_ITEM_DEF& device, RefreshOutcome& out) {
    for (int t = 1; t < kSlotCount; ++t) {
        const std::uint32_t id = device.uniqueId + static_cast<std::uint32_t>(t);
        auto it = std::find_if(l.logic.begin(), l.logic.end(), [id](const AM_ITEM_DEF& r) { return r.uniqueId == id; });
        const bool inUse = SlotInUse(device, t);
        if (inUse && it != l.logic.end()) {
            // A transmitter that was not connected may have changed its EEPROM: its cache is stale.
            if (it->slots[t].bytes[kSlotConnected] == 0 && it->bufferB) std::memset(it->bufferB, 0, kTxBufferBytes);
            std::memcpy(it->slots, device.slots, sizeof it->slots);
            it->code3 = device.slots[t].bytes[kSlotModel];
            it->slotInfo = device.slots[t].bytes[kSlotInfo];
            out.change[t] = SlotChange::Changed;
            out.record[t] = *it;
        } else if (inUse) {
            l.logic.push_back(LogicRecord(device, t));
            out.change[t] = SlotChange::Added;
            out.record[t] = l.logic.back();
        } else if (it != l.logic.end()) {
            // Its buffers are freed once its event has been raised.
            out.change[t] = SlotChange::Removed;
            out.record[t] = *it;
            l.logic.erase(it);
        }
    }
}

void RaiseSlotEvents(RefreshOutcome& out) {
    for (int t = 0; t < kSlotCount; ++t) {
        if (out.change[t] == SlotChange::None) continue;
        AM_ITEM_DEF& r = out.record[t];
        char name[8];
        std::snprintf(name, sizeof name, "TX%d", t);
        CopyToField(r.name, FromAscii(name));
        const int kind = out.change[t] == SlotChange::Added     ? AM_EVENT_LOGIC_ADDED
                         : out.change[t] == SlotChange::Removed ? AM_EVENT_LOGIC_REMOVED
                                                                : AM_EVENT_LOGIC_CHANGED;
        RaiseEvent(kind, &r);
        if (out.change[t] == SlotChange::Removed) FreeLogicBuffers(r);
    }
}

}  // namespace

int AMLIB_CALL Refresh(unsigned int uniqueId) {
    Target t;
    if (!TargetOf(uniqueId, t)) return 0;
    OpenedDevice dev(t.path, DeviceMode::Query);
    if (!dev) return 0;
    std::vector<std::uint8_t> s(kIdentityBytes, 0);
    if (!plat::ActiveHidBus().GetIndexedString(dev.get(), kIdentityString, s.data(), s.size())) return 0;
    if (s[2] != 'A' || s[3] != 'P') return 0;
    RefreshOutcome out;
    {
        DeviceLists& l = Lists();
        std::lock_guard<std::mutex> lock(l.lock);
        AM_ITEM_DEF* rec = FindDeviceByUniqueIdLocked(uniqueId);
        if (!rec) return 0;
        RefreshFromIdentity(*rec, s.data());
        SyncSlotsLocked(l, *rec, out);
        // The single device (type 16) fills no slot: its codes stay as the
        // detector set them, so its trigger bindings keep matching.
        if (SlotInUse(*rec, 0)) {
            rec->code3 = rec->slots[0].bytes[kSlotModel];
            rec->extraCode = rec->slots[0].bytes[kSlotExtra];
            rec->rateCode = rec->slots[0].bytes[kSlotRate];
        }
        if (AM_ITEM_DEF* own = FindLogicByUniqueIdLocked(uniqueId)) {
            *own = *rec;
            own->txIndex = 0;
        }
        out.device = *rec;
    }
    if ((out.device.type == kTypeReceiver || out.device.type == kTypeReceiver2) && HasCallback()) {
        RaiseSlotEvents(out);
    } else {
        for (int v = 0; v < kSlotCount; ++v)
            if (out.change[v] == SlotChange::Removed) FreeLogicBuffers(out.record[v]);
    }
    RaiseEvent(AM_EVENT_DEVICE_CHANGED, &out.device);
    return 1;
}

}  // namespace amlib::par2403
