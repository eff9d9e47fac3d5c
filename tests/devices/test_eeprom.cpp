// EEPROM access over the virtual bus: a transmitter's EEPROM through its PAR
// receiver (chunks, pieces, the cache, retry limits), the receiver's own
// EEPROM and the PAR2801 device's, each checked against what the virtual
// device logged and holds.
#include <numeric>

#include "devicelib/devices/identification.h"
#include "devicelib/devices/open_device.h"
#include "devicelib/util/text.h"
#include "tests/devices/test_settings_fixture.h"

using namespace devtest;
using namespace idtest;
using namespace settingstest;

namespace {

using Relay = std::pair<int, Bytes>;

Bytes Par2403Report(std::initializer_list<std::uint8_t> head, const Bytes& tail = {}) {
    Bytes r(65, 0);
    std::copy(head.begin(), head.end(), r.begin());
    std::copy(tail.begin(), tail.end(), r.begin() + static_cast<std::ptrdiff_t>(head.size()));
    for (int i = 1; i < 64; ++i) r[64] ^= r[i];
    return r;
}
const Bytes kRxUnlock = Par2403Report({0x00, 0x92, 0x9D, 0x56, 0x26, 0x64, 0x89, 0x54});
const Bytes kRxLock = Par2403Report({0x00, 0x00, 0x0C, 0x12, 0x03, 0x05, 0x12, 0x00});

Bytes Pattern(std::size_t n, std::uint8_t from) {
    Bytes b(n);
    std::iota(b.begin(), b.end(), from);
    return b;
}

struct Rig {
    std::shared_ptr<vdev::Par2403Receiver> twin;
    std::uint32_t id = 0;
};

Rig PlaceReceiver(vdev::Par2403Receiver::Identity ident = ReceiverWithSlots1And3()) {
    Rig r;
    r.twin = std::make_shared<vdev::Par2403Receiver>(ident);
    const Placed p = Place(r.twin, 0x1a2b, 0x2400, Instance(1));
    EXPECT_TRUE(amlib::IdentifyPath(p.path));
    r.id = AM_GetDeviceInfoByPath(reinterpret_cast<const am_wchar*>(p.path.c_str())).uniqueId;
    EXPECT_NE(r.id, 0u);
    r.twin->ClearLog();
    return r;
}

// Only the transmitter requests the receiver relayed (the pending-answer
// reads between them are the channel's own).
std::vector<Relay> RelayedSince(const vdev::Par2403Receiver& twin, std::size_t from) {
    const auto all = twin.Relayed();
    return std::vector<Relay>(all.begin() + static_cast<std::ptrdiff_t>(from), all.end());
}

}  // namespace

// 30 bytes at 90: chunks of 28 and 2, asked at 90 and 118. Asked again, the
// chunk at 90 goes to the transmitter (addresses below 100 are never
// trusted) while 118 and 119 come from the cache.
TEST(TransmitterEeprom, ReadInChunksNeverTrustsAddressesBelow100) {
    StartLibrary(0);
    Rig r = PlaceReceiver();
    r.twin->SetTxEeprom(3, 90, Pattern(30, 0x40));
    Bytes got(30, 0);
    ASSERT_EQ(AM_ReadEEPROM(r.id + 3, 90, got.data(), 30), 1);
    EXPECT_EQ(got, Pattern(30, 0x40));
    EXPECT_EQ(r.twin->Relayed(), (std::vector<Relay>{{3, {0x09, 0x00, 90, 0x00}}, {3, {0x09, 0x00, 118, 0x00}}}));
    const auto log = r.twin->Log();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log.front().bytes, kRxUnlock);
    EXPECT_EQ(log.back().bytes, kRxLock);

    // The transmitter changed 90 and 118 on its own: only 90 is read again.
    r.twin->SetTxEeprom(3, 90, {0xAA});
    r.twin->SetTxEeprom(3, 118, {0xBB});
    ASSERT_EQ(AM_ReadEEPROM(r.id + 3, 90, got.data(), 30), 1);
    EXPECT_EQ(RelayedSince(*r.twin, 2), (std::vector<Relay>{{3, {0x09, 0x00, 90, 0x00}}}));
    EXPECT_EQ(got[0], 0xAA);
    EXPECT_EQ(got[28], 0x40 + 28) << "118 comes from the cache";
}

// A write stores its bytes as not valid: the read after it asks the device.
TEST(TransmitterEeprom, WriteThenReadAsksTheDevice) {
    StartLibrary(0);
    Rig r = PlaceReceiver();
    r.twin->SetTxEeprom(1, 200, Pattern(10, 1));
    Bytes got(10, 0);
    ASSERT_EQ(AM_ReadEEPROM(r.id + 1, 200, got.data(), 10), 1);
    ASSERT_EQ(AM_ReadEEPROM(r.id + 1, 200, got.data(), 10), 1);
    EXPECT_EQ(r.twin->Relayed().size(), 1u) << "the second read came from the cache";

    const Bytes fresh = Pattern(10, 0x80);
    ASSERT_EQ(AM_WriteEEPROM(r.id + 1, 200, fresh.data(), 10), 1);
    const std::size_t before = r.twin->Relayed().size();
    ASSERT_EQ(AM_ReadEEPROM(r.id + 1, 200, got.data(), 10), 1);
    EXPECT_EQ(got, fresh);
    EXPECT_EQ(RelayedSince(*r.twin, before), (std::vector<Relay>{{1, {0x09, 0x00, 200, 0x00}}}));
}

// 150 bytes at 1000: a block of 128 in pieces of 26 (the last 24), its
// commit, then a block of 22 and its commit.
TEST(TransmitterEeprom, WriteInBlocksAndPieces) {
    StartLibrary(0);
    Rig r = PlaceReceiver();
    const Bytes data = Pattern(150, 3);
    ASSERT_EQ(AM_WriteEEPROM(r.id + 3, 1000, data.data(), 150), 1);
    auto piece = [&](std::size_t blockAt, std::uint8_t offset, std::uint8_t n) {
        Bytes b = {0x09, 0x01, offset, n};
        b.insert(b.end(), data.begin() + static_cast<std::ptrdiff_t>(blockAt + offset),
                 data.begin() + static_cast<std::ptrdiff_t>(blockAt + offset + n));
        return Relay{3, b};
    };
    const std::vector<Relay> want = {
        piece(0, 0, 26), piece(0, 26, 26), piece(0, 52, 26), piece(0, 78, 26), piece(0, 104, 24),
        {3, {0x09, 0x02, 0xE8, 0x03, 128}},
        piece(128, 0, 22),
        {3, {0x09, 0x02, 0x68, 0x04, 22}},
    };
    EXPECT_EQ(r.twin->Relayed(), want);
    const Bytes held = r.twin->TxEeprom(3);
    EXPECT_EQ(Bytes(held.begin() + 1000, held.begin() + 1150), data);
}

// A transmitter that stops answering: a read gives up with 0 after eleven
// failed chunks in a row, a write after eleven failed pieces; both leave the
// receiver locked again. While it waits for an answer the channel pauses
// between polls of the receiver: eleven 200 ms budgets allow about 2 200
// polls, where a spinning channel asked hundreds of thousands of times (and
// ran a 32-bit test process out of memory logging them).
TEST(TransmitterEeprom, SilentTransmitterGivesUpAfterMoreThanTenFailures) {
    StartLibrary(0);
    Rig r = PlaceReceiver();
    r.twin->SetTxSilent(1, true);
    Bytes got(4, 0);
    EXPECT_EQ(AM_ReadEEPROM(r.id + 1, 300, got.data(), 4), 0);
    EXPECT_EQ(r.twin->Relayed().size(), 11u);
    EXPECT_EQ(r.twin->Log().back().bytes, kRxLock);
    EXPECT_LE(r.twin->Log().size(), 11u * 201u + 16u) << "polls of the pending answer without a pause";
    r.twin->ClearLog();

    const Bytes data = Pattern(4, 9);
    EXPECT_EQ(AM_WriteEEPROM(r.id + 1, 300, data.data(), 4), 0);
    EXPECT_EQ(r.twin->Relayed().size(), 22u);
    EXPECT_EQ(r.twin->Log().back().bytes, kRxLock);
    EXPECT_LE(r.twin->Log().size(), 11u * 401u + 16u) << "polls of the pending answer without a pause";
}

TEST(TransmitterEeprom, UnknownRecordAndFreeSlot) {
    StartLibrary(0);
    Rig r = PlaceReceiver();
    Bytes got(4, 0);
    EXPECT_EQ(AM_ReadEEPROM(r.id + 9, 0, got.data(), 4), 256);
    EXPECT_EQ(AM_WriteEEPROM(r.id + 9, 0, got.data(), 4), 256);
    {
        std::lock_guard<std::mutex> lock(amlib::Lists().lock);
        AM_ITEM_DEF* tx = amlib::FindLogicByUniqueIdLocked(r.id + 3);
        ASSERT_NE(tx, nullptr);
        tx->slots[3].bytes[0] = 0;
    }
    EXPECT_EQ(AM_ReadEEPROM(r.id + 3, 0, got.data(), 4), 0);
    EXPECT_EQ(AM_WriteEEPROM(r.id + 3, 0, got.data(), 4), 0);
    EXPECT_TRUE(r.twin->Log().empty());
}

// A transmitter's logic record carries the relay as its EEPROM operations: a
// client that calls them with the receiver's handle and the record's buffers
// reaches that transmitter, and shares the cache with the exports. Buffers
// that no listed transmitter owns reach nobody.
TEST(TransmitterEeprom, LogicRecordCarriesTheRelayAsItsOperations) {
    StartLibrary(0);
    Rig r = PlaceReceiver();
    const AM_ITEM_DEF tx = AM_GetDeviceLogicInfoByUinqueID(r.id + 3);
    ASSERT_EQ(tx.txIndex, 3);
    ASSERT_NE(tx.ops.eepromRead, nullptr);
    ASSERT_NE(tx.ops.eepromWrite, nullptr);
    // The receiver's own logic record keeps the receiver's operations.
    EXPECT_EQ(AM_GetDeviceLogicInfoByUinqueID(r.id).ops.eepromRead, AM_GetDeviceInfoByUinqueID(r.id).ops.eepromRead);
    EXPECT_NE(tx.ops.eepromRead, AM_GetDeviceInfoByUinqueID(r.id).ops.eepromRead);

    amlib::OpenedDevice dev(amlib::FieldText(tx.path), amlib::DeviceMode::Query);
    ASSERT_TRUE(dev);
    const Bytes data = Pattern(30, 0x20);
    EXPECT_EQ(tx.ops.eepromWrite(dev.get(), 500, data.data(), 30, tx.bufferA, tx.bufferB), 1);
    const Bytes held = r.twin->TxEeprom(3);
    EXPECT_EQ(Bytes(held.begin() + 500, held.begin() + 530), data);
    const Bytes other = r.twin->TxEeprom(1);
    EXPECT_EQ(Bytes(other.begin() + 500, other.begin() + 530), Bytes(30, 0xFF)) << "the other transmitter is untouched";
    EXPECT_EQ(r.twin->Log().front().bytes, kRxUnlock);
    EXPECT_EQ(r.twin->Log().back().bytes, kRxLock);

    r.twin->SetTxEeprom(3, 600, Pattern(10, 0x70));
    Bytes got(10, 0);
    EXPECT_EQ(tx.ops.eepromRead(dev.get(), 600, got.data(), 10, tx.bufferA, tx.bufferB), 1);
    EXPECT_EQ(got, Pattern(10, 0x70));
    // The export finds those addresses in the same cache.
    const std::size_t relayed = r.twin->Relayed().size();
    Bytes again(10, 0);
    ASSERT_EQ(AM_ReadEEPROM(r.id + 3, 600, again.data(), 10), 1);
    EXPECT_EQ(again, got);
    EXPECT_EQ(r.twin->Relayed().size(), relayed);

    r.twin->ClearLog();
    unsigned char foreignA[16] = {}, foreignB[16] = {};
    EXPECT_EQ(tx.ops.eepromRead(dev.get(), 600, got.data(), 10, foreignA, foreignB), 0);
    EXPECT_EQ(tx.ops.eepromWrite(dev.get(), 600, data.data(), 10, nullptr, nullptr), 0);
    EXPECT_TRUE(r.twin->Log().empty());
}

// The receiver's own EEPROM: 100 bytes read as 62 and 38, 130 written as a
// block of 128 (pieces 58, 58, 12, commit) and one of 2, all between unlock
// and lock; a second read of addresses from 100 on comes from the cache.
TEST(ReceiverEeprom, Par2403RequestsAndCache) {
    StartLibrary(0);
    Rig r = PlaceReceiver();
    const Bytes data = Pattern(130, 0x21);
    ASSERT_EQ(AM_WriteEEPROM(r.id, 300, data.data(), 130), 1);
    auto stage = [&](std::size_t at, std::uint8_t offset, std::uint8_t n) {
        return Par2403Report({0x00, 0x09, 0x02, offset, n},
                             Bytes(data.begin() + static_cast<std::ptrdiff_t>(at + offset),
                                   data.begin() + static_cast<std::ptrdiff_t>(at + offset + n)));
    };
    std::vector<Bytes> sent;
    for (const auto& rec : r.twin->Log()) sent.push_back(rec.bytes);
    EXPECT_EQ(sent, (std::vector<Bytes>{kRxUnlock, stage(0, 0, 58), stage(0, 58, 58), stage(0, 116, 12),
                                        Par2403Report({0x00, 0x09, 0x03, 0x2C, 0x01, 128, 0}), stage(128, 0, 2),
                                        Par2403Report({0x00, 0x09, 0x03, 0xAC, 0x01, 2, 0}), kRxLock}));
    const Bytes held = r.twin->Eeprom();
    EXPECT_EQ(Bytes(held.begin() + 300, held.begin() + 430), data);

    r.twin->ClearLog();
    Bytes got(100, 0);
    ASSERT_EQ(AM_ReadEEPROM(r.id, 300, got.data(), 100), 1);
    EXPECT_EQ(got, Bytes(data.begin(), data.begin() + 100));
    sent.clear();
    for (const auto& rec : r.twin->Log()) sent.push_back(rec.bytes);
    EXPECT_EQ(sent, (std::vector<Bytes>{kRxUnlock, Par2403Report({0x00, 0x09, 0x00, 0x2C, 0x01}),
                                        Par2403Report({0x00, 0x09, 0x00, 0x6A, 0x01}), kRxLock}));
    r.twin->ClearLog();
    ASSERT_EQ(AM_ReadEEPROM(r.id, 300, got.data(), 100), 1);
    sent.clear();
    for (const auto& rec : r.twin->Log()) sent.push_back(rec.bytes);
    EXPECT_EQ(sent, (std::vector<Bytes>{kRxUnlock, kRxLock}));
}

// The PAR2801 device of type 12: 05 63 01 reads 18 bytes, 05 63 02 stages
// 16, 05 63 03 commits; no framing requests. Type 2 has no EEPROM.
TEST(ReceiverEeprom, Par2801RequestsAndTypes) {
    StartLibrary(0);
    vdev::Par2801Device::Identity id;
    id.kind = 0x40;
    auto twin = std::make_shared<vdev::Par2801Device>(id);
    const Placed p = Place(twin, 0x1a2b, 0x2800, Instance(1));
    ASSERT_TRUE(amlib::IdentifyPath(p.path));
    const std::uint32_t uid = AM_GetDeviceInfoByPath(reinterpret_cast<const am_wchar*>(p.path.c_str())).uniqueId;
    ASSERT_EQ(AM_GetDeviceInfoByUinqueID(uid).type, 12u);
    twin->ClearLog();

    const Bytes data = Pattern(20, 0x61);
    ASSERT_EQ(AM_WriteEEPROM(uid, 10, data.data(), 20), 1);
    auto report = [](std::initializer_list<std::uint8_t> head, const Bytes& tail = {}) {
        Bytes r(21, 0);
        std::copy(head.begin(), head.end(), r.begin());
        std::copy(tail.begin(), tail.end(), r.begin() + static_cast<std::ptrdiff_t>(head.size()));
        return r;
    };
    std::vector<Bytes> sent;
    for (const auto& rec : twin->Log()) sent.push_back(rec.bytes);
    EXPECT_EQ(sent, (std::vector<Bytes>{report({5, 0x63, 0x02, 0, 16}, Bytes(data.begin(), data.begin() + 16)),
                                        report({5, 0x63, 0x02, 16, 4}, Bytes(data.begin() + 16, data.end())),
                                        report({5, 0x63, 0x03, 10, 0, 20, 0})}));
    twin->ClearLog();
    Bytes got(20, 0);
    ASSERT_EQ(AM_ReadEEPROM(uid, 10, got.data(), 20), 1);
    EXPECT_EQ(got, data);
    sent.clear();
    for (const auto& rec : twin->Log()) sent.push_back(rec.bytes);
    EXPECT_EQ(sent, (std::vector<Bytes>{report({5, 0x63, 0x01, 10, 0}), report({5, 0x63, 0x01, 28, 0})}));

    vdev::Par2801Device::Identity plain;
    auto second = std::make_shared<vdev::Par2801Device>(plain);
    const Placed q = Place(second, 0x1a2b, 0x2801, Instance(2));
    ASSERT_TRUE(amlib::IdentifyPath(q.path));
    const std::uint32_t plainId = AM_GetDeviceInfoByPath(reinterpret_cast<const am_wchar*>(q.path.c_str())).uniqueId;
    EXPECT_EQ(AM_ReadEEPROM(plainId, 0, got.data(), 4), 256);
    EXPECT_EQ(AM_WriteEEPROM(plainId, 0, got.data(), 4), 256);
}

// A device that cannot be opened any more gives 0, the receiver's and its
// transmitters' EEPROM alike.
TEST(ReceiverEeprom, DeviceThatCannotBeOpenedGivesZero) {
    StartLibrary(0);
    Rig r = PlaceReceiver();
    const std::u16string path = amlib::FieldText(AM_GetDeviceInfoByUinqueID(r.id).path);
    vdev::Bus().FaultsOf(path)->failOpens = 1000;
    Bytes got(4, 0);
    EXPECT_EQ(AM_ReadEEPROM(r.id, 0, got.data(), 4), 0);
    EXPECT_EQ(AM_ReadEEPROM(r.id + 1, 0, got.data(), 4), 0);
}
