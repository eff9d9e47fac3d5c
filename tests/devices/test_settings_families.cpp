// The setting operations of the PAR2801, Mosart, Muchip and PAR receiver
// families over the virtual bus: the requests each device logged, byte for
// byte, the transmitters' commands relayed through the receiver, and the
// refreshes, the PAR receiver's with its transmitters coming and going.
#include <functional>

#include "devicelib/devices/identification.h"
#include "tests/devices/test_settings_fixture.h"

using namespace devtest;
using namespace idtest;
using namespace settingstest;

namespace {

// Checks the setting operations of four receiver families by placing virtual devices, calling the
// exports and comparing each device's logged reports byte for byte. PAR2801 devices take single
// zero-padded 21-byte requests built by Par2801Request. PAR receivers take 65-byte reports built
// by Par2403Report, with every receiver command framed by the unlock and lock reports. Transmitter
// commands are handed to the receiver and read back through it, and the virtual receiver exposes
// them as Relayed (slot, bytes) pairs. Refresh tests blank fields under the list lock or swap the
// device on the bus, refresh, then check what was reread and what was kept.
std::shared_ptr<vdev::Par2801Device> PlacePar2801(std::uint32_t& uid, std::uint8_t kind = 0) {
    vdev::Par2801Device::Identity id;
    id.code3 = 7;
    id.kind = kind;
    // The refresh test expects these back as rate value 1.0, rate code 4 and infoBytes[3] = 0x17.
    id.rate = 50;
    id.rateCode = 4;
    id.byte17 = 0x17;
    auto twin = std::make_shared<vdev::Par2801Device>(id);
    const Placed p = Place(twin, 0x1a2b, 0x2800, Instance(1));
    EXPECT_TRUE(amlib::IdentifyPath(p.path));
    uid = AM_GetDeviceInfoByPath(reinterpret_cast<const am_wchar*>(p.path.c_str())).uniqueId;
    // Clears the identification requests, so the logs checked later hold only the call under test.
    twin->ClearLog();
    return twin;
}

// Builds the expected request: the head bytes first, the rest zero up to 21 bytes. The head must
// not exceed 21 bytes.
Bytes Par2801Request(std::initializer_list<std::uint8_t> head) {
    Bytes r(21, 0);
    std::copy(head.begin(), head.end(), r.begin());
    return r;
}

}  // namespace

// Each supported call must answer 1 and leave exactly one request. The button mask sends the
// mask's low byte 0x34, then 0x01, then the high byte 0x12. Temporary DPI sends its two values
// after 0x01 0x00.
TEST(SettingsPar2801, OperationTable) {
    StartLibrary(0);
    std::uint32_t uid = 0;
    auto twin = PlacePar2801(uid);
    const struct {
        const char* what;
        std::function<int()> call;
        int result;
        Bytes request;
    } cases[] = {
        {"button mask", [&] { return AM_SetButtonMask(uid, 0x1234, 5, 0, 0); }, 1,
         Par2801Request({5, 0, 0, 0x11, 0x11, 0x34, 0x01, 0x12})},
        {"state", [&] { return AM_SetDeviceState(uid, 7); }, 1, Par2801Request({5, 0, 0, 0x11, 0x0F, 7})},
        {"PC index", [&] { return AM_SetPCIndex(uid, 2); }, 1, Par2801Request({5, 0, 0, 0x11, 0x12, 2})},
        {"LED flash", [&] { return AM_LedFlashOn(uid, 3, 4); }, 1, Par2801Request({5, 0, 0, 0x10, 0x0E, 3, 4})},
        {"temporary DPI", [&] { return AM_SetTempDPI(uid, 0x20, 0x30); }, 1,
         Par2801Request({5, 0, 0, 0x11, 0x15, 0x01, 0x00, 0x20, 0x30})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        twin->ClearLog();
        EXPECT_EQ(c.call(), c.result);
        const auto log = twin->Log();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].bytes, c.request);
    }
    // No pairing, RF test or report interval on a type-2 device.
    twin->ClearLog();
    EXPECT_EQ(AM_StartPairing(uid, 0, 0), 0);
    EXPECT_EQ(AM_SetRFTestMode(uid, 1, 1), 0);
    EXPECT_EQ(AM_SetReportInterval(uid, 1.0f), 256);
    EXPECT_TRUE(twin->Log().empty());
}

// Rate value, rate code and infoBytes[3] are zeroed in the record, so only a reread of the device
// can restore them. The refresh does it with one request whose only nonzero byte is the leading 5.
TEST(SettingsPar2801, RefreshRereadsRateAndByte17) {
    StartLibrary(0);
    std::uint32_t uid = 0;
    auto twin = PlacePar2801(uid);
    {
        std::lock_guard<std::mutex> lock(amlib::Lists().lock);
        AM_ITEM_DEF* rec = amlib::FindDeviceByUniqueIdLocked(uid);
        ASSERT_NE(rec, nullptr);
        rec->rateValue = 0;
        rec->rateCode = 0;
        rec->infoBytes[3] = 0;
    }
    ts::ClearEvents();
    AM_RefreshInfo();
    ASSERT_TRUE(ts::WaitForKindCount(AM_EVENT_LOGIC_CHANGED, 1, kWaitMs));
    const AM_ITEM_DEF rec = AM_GetDeviceInfoByUinqueID(uid);
    EXPECT_FLOAT_EQ(rec.rateValue, 1.0f);
    EXPECT_EQ(rec.rateCode, 4);
    EXPECT_EQ(rec.infoBytes[3], 0x17);
    const auto log = twin->Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].bytes, Par2801Request({5}));
}

// Both receivers stay on the bus at separate instances, and their logs are cleared after
// identification. Pairing then goes out as one 9-byte feature report on the classic Mosart and one
// 8-byte output report on the Muchip.
TEST(SettingsMosartMuchip, PairingRequests) {
    StartLibrary(0);
    using vdev::MosartReceiver;
    auto classic = std::make_shared<MosartReceiver>(MosartReceiver::Identity{false, 6, {{'2', '3', 0, 6}}});
    const Placed m = Place(classic, 0x062A, 0x4101, Instance(1));
    ASSERT_TRUE(amlib::IdentifyPath(m.path));
    auto muchip = std::make_shared<vdev::MuchipReceiver>(vdev::MuchipReceiver::Identity{false, 7, 3, 0x0102, false});
    const Placed u = Place(muchip, 0x1a2b, 0x0800, Instance(2));
    ASSERT_TRUE(amlib::IdentifyPath(u.path));
    classic->ClearLog();
    muchip->ClearLog();

    EXPECT_EQ(AM_StartPairing(AM_GetDeviceInfoByPath(reinterpret_cast<const am_wchar*>(m.path.c_str())).uniqueId, 0, 0), 1);
    const auto mlog = classic->Log();
    ASSERT_EQ(mlog.size(), 1u);
    EXPECT_EQ(mlog[0].kind, vdev::Received::Kind::Feature);
    EXPECT_EQ(mlog[0].bytes, (Bytes{0x00, 0x00, 0x04, 0x3C, 0, 0, 0, 0, 0}));

    EXPECT_EQ(AM_StartPairing(AM_GetDeviceInfoByPath(reinterpret_cast<const am_wchar*>(u.path.c_str())).uniqueId, 0, 0), 1);
    const auto ulog = muchip->Log();
    ASSERT_EQ(ulog.size(), 1u);
    EXPECT_EQ(ulog[0].kind, vdev::Received::Kind::Output);
    EXPECT_EQ(ulog[0].bytes, (Bytes{0x01, 0x07, 0xFA, 0xFA, 0, 0, 0, 0}));
}

// A Win8 Mosart receiver has no pairing: nothing is sent.
TEST(SettingsMosartMuchip, Win8MosartHasNoPairing) {
    StartLibrary(0);
    using vdev::MosartReceiver;
    auto win8 = std::make_shared<MosartReceiver>(MosartReceiver::Identity{true, 9, std::nullopt});
    const Placed m = Place(win8, 0x056E, 0x1234, Instance(1));
    ASSERT_TRUE(amlib::IdentifyPath(m.path));
    win8->ClearLog();
    // Answers 0, the same value pairing gives on devices without it elsewhere.
    EXPECT_EQ(AM_StartPairing(AM_GetDeviceInfoByPath(reinterpret_cast<const am_wchar*>(m.path.c_str())).uniqueId, 0, 0), 0);
    EXPECT_TRUE(win8->Log().empty());
}

// Info value and version are zeroed under the lock, so the expected 7 and 0x0102 can only come
// from the refresh rereading the device.
TEST(SettingsMosartMuchip, MuchipRefreshRereadsInfoAndVersion) {
    StartLibrary(0);
    auto muchip = std::make_shared<vdev::MuchipReceiver>(vdev::MuchipReceiver::Identity{false, 7, 3, 0x0102, false});
    const Placed u = Place(muchip, 0x1a2b, 0x0800, Instance(1));
    ASSERT_TRUE(amlib::IdentifyPath(u.path));
    const std::uint32_t uid = AM_GetDeviceInfoByPath(reinterpret_cast<const am_wchar*>(u.path.c_str())).uniqueId;
    {
        std::lock_guard<std::mutex> lock(amlib::Lists().lock);
        AM_ITEM_DEF* rec = amlib::FindDeviceByUniqueIdLocked(uid);
        ASSERT_NE(rec, nullptr);
        rec->infoValue = 0;
        rec->version = 0;
    }
    ts::ClearEvents();
    AM_RefreshInfo();
    ASSERT_TRUE(ts::WaitForKindCount(AM_EVENT_LOGIC_CHANGED, 1, kWaitMs));
    const AM_ITEM_DEF rec = AM_GetDeviceInfoByUinqueID(uid);
    EXPECT_EQ(rec.infoValue, 7u);
    EXPECT_EQ(rec.version, 0x0102u);
}

namespace {

// A 65-byte PAR receiver report as it goes out: the bytes, zeros, the XOR of
// bytes 1 to 63 in byte 64.
Bytes Par2403Report(std::initializer_list<std::uint8_t> head) {
    Bytes r(65, 0);
    std::copy(head.begin(), head.end(), r.begin());
    // Byte 64 starts at zero, so after the loop it holds the XOR of bytes 1 to 63. Byte 0 is left
    // out.
    for (int i = 1; i < 64; ++i) r[64] ^= r[i];
    return r;
}

// The unlock request begins 88, but byte 0 goes out as the report id 0.
const Bytes kRxUnlock = Par2403Report({0x00, 0x92, 0x9D, 0x56, 0x26, 0x64, 0x89, 0x54});
// Closes every framed receiver exchange, including both exchanges of the single device's report
// interval.
const Bytes kRxLock = Par2403Report({0x00, 0x00, 0x0C, 0x12, 0x03, 0x05, 0x12, 0x00});

// A placed virtual PAR receiver, its bus path and its unique id. Transmitters are addressed as id
// plus their slot number.
struct RxRig {
    std::shared_ptr<vdev::Par2403Receiver> twin;
    std::u16string path;
    std::uint32_t id = 0;
};

// Every receiver goes on instance 1, so a test places one at a time. Identification traffic is
// cleared before returning.
RxRig PlaceReceiver(const vdev::Par2403Receiver::Identity& ident) {
    RxRig r;
    r.twin = std::make_shared<vdev::Par2403Receiver>(ident);
    r.path = Place(r.twin, 0x1a2b, 0x2400, Instance(1)).path;
    EXPECT_TRUE(amlib::IdentifyPath(r.path));
    r.id = AM_GetDeviceInfoByPath(reinterpret_cast<const am_wchar*>(r.path.c_str())).uniqueId;
    EXPECT_NE(r.id, 0u);
    r.twin->ClearLog();
    return r;
}

}  // namespace

// Each receiver command must appear as exactly three reports: unlock, command, lock. Pairing with
// 0 s sends 30. Removing TX3 is called with r.id + 3 and sends slot 3. The button mask puts its
// low byte before its high byte, and with -1 as the last argument zeros go where 0x33 and the
// leading 1 were.
TEST(SettingsPar2403, ReceiverOperationTable) {
    StartLibrary(0);
    RxRig r = PlaceReceiver(ReceiverWithSlots1And3());
    const struct {
        const char* what;
        std::function<int()> call;
        int result;
        Bytes command;
    } cases[] = {
        {"pairing, 20 s", [&] { return AM_StartPairing(r.id, 20, 0); }, 1, Par2403Report({0x00, 0x01, 20})},
        {"pairing, 0 s means 30", [&] { return AM_StartPairing(r.id, 0, 0); }, 1, Par2403Report({0x00, 0x01, 30})},
        {"RF test", [&] { return AM_SetRFTestMode(r.id, 2, 40); }, 1, Par2403Report({0x00, 0x07, 2, 40})},
        {"remove TX3", [&] { return AM_RemoveTx(r.id + 3); }, 1, Par2403Report({0x00, 0x06, 0x01, 3})},
        {"button mask for one model", [&] { return AM_SetButtonMask(r.id, 0x0201, 1, 0, 0x33); }, 1,
         Par2403Report({0x00, 0x02, 1, 0x33, 0x01, 0x02, 1})},
        {"button mask for every model", [&] { return AM_SetButtonMask(r.id, 0x04, 0, 0, -1); }, 1,
         Par2403Report({0x00, 0x02, 0, 0, 0x04, 0x00, 0})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        r.twin->ClearLog();
        EXPECT_EQ(c.call(), c.result);
        std::vector<Bytes> sent;
        for (const auto& rec : r.twin->Log()) sent.push_back(rec.bytes);
        EXPECT_EQ(sent, (std::vector<Bytes>{kRxUnlock, c.command, kRxLock}));
    }
    // The receiver has no state, PC index, LED flash or temporary DPI of its own.
    r.twin->ClearLog();
    EXPECT_EQ(AM_SetDeviceState(r.id, 1), 256);
    EXPECT_EQ(AM_SetPCIndex(r.id, 1), 0);
    EXPECT_EQ(AM_LedFlashOn(r.id, 1, 1), 0);
    EXPECT_EQ(AM_SetTempDPI(r.id, 1, 1), 256);
    EXPECT_TRUE(r.twin->Log().empty());
}

// Each call on a transmitter id must add exactly one relayed (slot, bytes) entry and log four
// receiver reports. The button mask's last relayed byte fits 1 when the third argument is nonzero
// plus 2 when the fourth is: (1, 1) gives 3 and (0, 7) gives 2.
TEST(SettingsPar2403, TransmitterOperationsGoThroughTheReceiver) {
    StartLibrary(0);
    RxRig r = PlaceReceiver(ReceiverWithSlots1And3());
    using Relay = std::pair<int, Bytes>;
    // LED flash sends all zeros when its third argument is 0. If the second argument is nonzero,
    // it sends mode 1, that value low byte first, and the third argument as a count. If the second
    // argument is 0, it sends mode 2 with the third argument low byte first.
    const struct {
        const char* what;
        std::function<int()> call;
        Relay relayed;
    } cases[] = {
        {"PC index", [&] { return AM_SetPCIndex(r.id + 1, 2); }, {1, {0x08, 0x01, 0x02, 0x00}}},
        {"button mask, b and c", [&] { return AM_SetButtonMask(r.id + 3, 0x1234, 1, 1, 0); }, {3, {0x05, 0x34, 0x12, 3}}},
        {"button mask, c only", [&] { return AM_SetButtonMask(r.id + 3, 0x0001, 0, 7, 0); }, {3, {0x05, 0x01, 0x00, 2}}},
        {"LED off", [&] { return AM_LedFlashOn(r.id + 1, 9, 0); }, {1, {0x06, 0, 0, 0, 0, 0}}},
        {"LED flash a times", [&] { return AM_LedFlashOn(r.id + 1, 0x0102, 5); }, {1, {0x06, 0x01, 0x02, 0x01, 5, 0}}},
        {"LED on for b", [&] { return AM_LedFlashOn(r.id + 3, 0, 0x0304); }, {3, {0x06, 0x02, 0x04, 0x03, 0, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        r.twin->ClearLog();
        // The size is taken before the call and compared by growth, so only the newest relayed
        // entry is checked.
        const auto before = r.twin->Relayed().size();
        EXPECT_EQ(c.call(), 1);
        const auto relayed = r.twin->Relayed();
        ASSERT_EQ(relayed.size(), before + 1);
        EXPECT_EQ(relayed.back(), c.relayed);
        // Framed: unlock, hand over, read the answer, lock.
        const auto log = r.twin->Log();
        ASSERT_EQ(log.size(), 4u);
        EXPECT_EQ(log.front().bytes, kRxUnlock);
        // The hand-over report holds 0x04, the slot, the payload length plus 2, 0x90, then the
        // payload, with the XOR in byte 64. For the 4-byte PC index payload the length byte is 6.
        Bytes handOver(65, 0);
        handOver[1] = 0x04;
        handOver[2] = static_cast<std::uint8_t>(c.relayed.first);
        handOver[3] = static_cast<std::uint8_t>(c.relayed.second.size() + 2);
        handOver[4] = 0x90;
        std::copy(c.relayed.second.begin(), c.relayed.second.end(), handOver.begin() + 5);
        for (int i = 1; i < 64; ++i) handOver[64] ^= handOver[i];
        EXPECT_EQ(log[1].bytes, handOver);
        // The third report reads the answer back from the same slot.
        EXPECT_EQ(log[2].bytes, Par2403Report({0x00, 0x05, static_cast<std::uint8_t>(c.relayed.first)}));
        EXPECT_EQ(log.back().bytes, kRxLock);
    }
}

// Slot 1 leaves, slot 3 stays and reconnects, slot 4 arrives: the events
// come in slot order, then 6; the logic list follows at once.
TEST(SettingsPar2403, RefreshAddsChangesAndRemovesTransmitters) {
    // Slot 3 starts disconnected yet is still listed at r.id + 3. 0xAA is planted in its bufferB
    // to show whether the refresh drops that cache.
    StartLibrary(0);
    vdev::Par2403Receiver::Identity first = ReceiverWithSlots1And3();
    first.transmitters[1].connected = false;
    RxRig r = PlaceReceiver(first);
    ASSERT_EQ(LogicIds(), (std::vector<std::uint32_t>{r.id, r.id + 1, r.id + 3}));
    {
        std::lock_guard<std::mutex> lock(amlib::Lists().lock);
        amlib::FindLogicByUniqueIdLocked(r.id + 3)->bufferB[5] = 0xAA;
    }

    vdev::Par2403Receiver::Identity second = ReceiverWithSlots1And3();
    second.version = 0x020304;
    // Erasing the first transmitter moves slot 3 to index 0.
    second.transmitters.erase(second.transmitters.begin());  // slot 1 gone
    second.transmitters[0].bytes[2] = 0x43;                  // slot 3's model now 0x43, connected
    vdev::Par2403Receiver::Transmitter t4;
    t4.slot = 4;
    t4.bytes = {0x54, 0x64, 0x34, 0, 0, 0, 0x77, 0, 0};
    second.transmitters.push_back(t4);
    // The old device leaves the bus and the second identity is placed with the same vendor,
    // product and instance, so the refresh finds new contents.
    vdev::Bus().RemoveAll();
    Place(std::make_shared<vdev::Par2403Receiver>(second), 0x1a2b, 0x2400, Instance(1));

    ts::ClearEvents();
    AM_RefreshInfo();
    // The operation's own events, then the refresh thread's 6 and 7.
    ASSERT_TRUE(ts::WaitForKindCount(AM_EVENT_LOGIC_CHANGED, 2, kWaitMs));
    EXPECT_EQ(LogicIds(), (std::vector<std::uint32_t>{r.id, r.id + 3, r.id + 4}));
    std::vector<std::pair<int, std::uint32_t>> seen;
    for (const auto& e : ts::Events()) seen.emplace_back(e.type, e.item.uniqueId);
    const std::vector<std::pair<int, std::uint32_t>> want = {
        {AM_EVENT_LOGIC_REMOVED, r.id + 1}, {AM_EVENT_LOGIC_CHANGED, r.id + 3}, {AM_EVENT_LOGIC_ADDED, r.id + 4},
        {AM_EVENT_DEVICE_CHANGED, r.id},    {AM_EVENT_DEVICE_CHANGED, r.id},    {AM_EVENT_LOGIC_CHANGED, r.id},
    };
    EXPECT_EQ(seen, want);
    // The removal event still carries the name TX1, and names follow TX plus the slot number. The
    // first device-changed event already carries the new version.
    const auto events = ts::Events();
    EXPECT_EQ(NameOf(events[0].item), u"TX1");
    EXPECT_EQ(NameOf(events[1].item), u"TX3");
    EXPECT_EQ(NameOf(events[2].item), u"TX4");
    EXPECT_EQ(events[3].item.version, 0x020304u);

    const AM_ITEM_DEF tx3 = AM_GetDeviceLogicInfoByUinqueID(r.id + 3);
    // Each transmitter's code3 comes from its bytes[2]: 0x43 for slot 3 and 0x34 for slot 4.
    EXPECT_EQ(tx3.code3, 0x43);
    EXPECT_EQ(tx3.txIndex, 3);
    const AM_ITEM_DEF tx4 = AM_GetDeviceLogicInfoByUinqueID(r.id + 4);
    EXPECT_EQ(tx4.code3, 0x34);
    EXPECT_EQ(tx4.txIndex, 4);
    EXPECT_NE(tx4.ops.pcIndex, nullptr);  // a transmitter's own operations
    EXPECT_EQ(tx4.ops.pairing, nullptr);
    EXPECT_EQ(AM_GetDeviceLogicInfoByUinqueID(r.id).version, 0x020304u);
    {
        // Slot 3 was not connected before: its EEPROM cache is no longer valid.
        std::lock_guard<std::mutex> lock(amlib::Lists().lock);
        EXPECT_EQ(amlib::FindLogicByUniqueIdLocked(r.id + 3)->bufferB[5], 0);
    }
}

// The single device fills no paired-device slot: a refresh keeps its model
// code (which its trigger bindings match) and the other codes of slot 0.
TEST(SettingsPar2403, RefreshOfTheSingleDeviceKeepsItsCodes) {
    // Kind 1 places the single device, a type-16 record. extraCode and rateCode get marker values
    // under the lock, so the check afterwards shows they were kept rather than reread.
    StartLibrary(0);
    vdev::Par2403Receiver::Identity single;
    single.kind = 1;
    single.code3 = 0x27;
    single.version = 0x010101;
    RxRig r = PlaceReceiver(single);
    AM_ITEM_DEF before{};
    {
        std::lock_guard<std::mutex> lock(amlib::Lists().lock);
        AM_ITEM_DEF* rec = amlib::FindDeviceByUniqueIdLocked(r.id);
        ASSERT_NE(rec, nullptr);
        rec->extraCode = 0x45;
        rec->rateCode = 0x56;
        before = *rec;
    }
    ASSERT_EQ(before.type, 16u);
    ASSERT_EQ(before.code3, 0x27);
    // Only the version changes on the replacement device. The refresh runs directly through the
    // record's refresh operation, so no events are waited on.
    single.version = 0x020202;
    vdev::Bus().RemoveAll();
    Place(std::make_shared<vdev::Par2403Receiver>(single), 0x1a2b, 0x2400, Instance(1));
    ASSERT_EQ(AM_GetDeviceInfoByUinqueID(r.id).ops.refresh(r.id), 1);
    const AM_ITEM_DEF after = AM_GetDeviceInfoByUinqueID(r.id);
    EXPECT_EQ(after.version, 0x020202u) << "the refresh read the device";
    EXPECT_EQ(after.code3, 0x27);
    EXPECT_EQ(after.extraCode, 0x45);
    EXPECT_EQ(after.rateCode, 0x56);
    EXPECT_EQ(AM_GetDeviceLogicInfoByUinqueID(r.id).code3, 0x27);
}

// The single device takes 00 0A 02 between unlock and lock; a transmitter
// in use and connected gets its EEPROM byte 60 written through the receiver
// (staged, committed) and then takes 0A 02 00 00; a transmitter out of reach,
// and the receiver itself, has no report interval.
TEST(SettingsPar2403, ReportIntervalBySlotAndType) {
    // Slot 1's transmitter is disconnected, so it and the receiver both answer 256 with nothing
    // logged. For slot 3, 10 ms gives 255. That is relayed as a write ending 0xFF, then one naming
    // address 60, then the interval command, and the transmitter's EEPROM byte 60 ends at 255.
    StartLibrary(0);
    vdev::Par2403Receiver::Identity ident = ReceiverWithSlots1And3();
    ident.transmitters[0].connected = false;
    RxRig r = PlaceReceiver(ident);
    EXPECT_EQ(AM_SetReportInterval(r.id, 1.0f), 256);
    EXPECT_EQ(AM_SetReportInterval(r.id + 1, 1.0f), 256);
    EXPECT_TRUE(r.twin->Log().empty());

    EXPECT_EQ(AM_SetReportInterval(r.id + 3, 10.0f), 1);
    using Relay = std::pair<int, Bytes>;
    EXPECT_EQ(r.twin->Relayed(), (std::vector<Relay>{{3, {0x09, 0x01, 0x00, 0x01, 0xFF}},
                                                      {3, {0x09, 0x02, 60, 0x00, 0x01}},
                                                      {3, {0x0A, 0x02, 0x00, 0x00}}}));
    EXPECT_EQ(r.twin->TxEeprom(3)[60], 255);
    const auto log = r.twin->Log();
    // Only the ends are pinned: the exchange opens with the unlock and closes with the lock.
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front().bytes, kRxUnlock);
    EXPECT_EQ(log.back().bytes, kRxLock);
}

TEST(SettingsPar2403, ReportIntervalOnTheSingleDevice) {
    StartLibrary(0);
    vdev::Par2403Receiver::Identity single;
    single.kind = 1;
    RxRig r = PlaceReceiver(single);
    ASSERT_EQ(AM_GetDeviceInfoByUinqueID(r.id).type, 16u);
    // 0.5 ms gives the value 0. The EEPROM write and the command are two separate exchanges, each
    // framed by unlock and lock, and the receiver's own EEPROM byte 60 must then hold 0.
    EXPECT_EQ(AM_SetReportInterval(r.id, 0.5f), 1);
    std::vector<Bytes> sent;
    for (const auto& rec : r.twin->Log()) sent.push_back(rec.bytes);
    // EEPROM byte 60 (staged, committed) first, then the command.
    EXPECT_EQ(sent, (std::vector<Bytes>{kRxUnlock, Par2403Report({0x00, 0x09, 0x02, 0x00, 0x01, 0x00}),
                                        Par2403Report({0x00, 0x09, 0x03, 60, 0x00, 0x01, 0x00}), kRxLock, kRxUnlock,
                                        Par2403Report({0x00, 0x0A, 0x02}), kRxLock}));
    EXPECT_EQ(r.twin->Eeprom()[60], 0);
}
