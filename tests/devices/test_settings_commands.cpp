// The exported setting commands over the virtual bus: the requests the AIT
// receiver takes (checked byte for byte against what it logged), the
// pairing-time rules, the tagged value and its sequence, the PC index in both
// forms, the report interval's value and the "unsupported" answers.
#include <cmath>
#include <limits>

#include "devicelib/devices/identification.h"
#include "devicelib/devices/open_device.h"
#include "devicelib/devices/settings_commands.h"
#include "tests/devices/test_identification_fixture.h"

using namespace devtest;
using namespace idtest;
using Bytes = std::vector<std::uint8_t>;

namespace {

const Bytes kUnlock = {0, 0x12, 0x12, 0x12, 0x12, 0x12, 0x12};  // bytes 1 to 7

struct AitRig {
    std::shared_ptr<vdev::AitReceiver> twin;
    std::uint32_t id = 0;
};

AitRig PlaceAit(std::uint8_t firmwareRev, int n = 1) {
    vdev::AitReceiver::Identity ident;
    ident.firmwareRev = firmwareRev;
    ident.model = 0x11;
    ident.irModel = 0x12;
    AitRig r;
    r.twin = std::make_shared<vdev::AitReceiver>(ident);
    const Placed p = Place(r.twin, 0x1a2b, 0x0100, Instance(n));
    EXPECT_TRUE(amlib::IdentifyPath(p.path));
    r.id = AM_GetDeviceInfoByPath(p.path.c_str()).uniqueId;
    EXPECT_NE(r.id, 0u);
    r.twin->ClearLog();
    return r;
}

// Bytes 1 to 7 of every report the device was sent; each must carry a good checksum.
std::vector<Bytes> Sent(const vdev::FeatureDevice& dev) {
    std::vector<Bytes> out;
    for (const auto& r : dev.Log()) {
        EXPECT_TRUE(r.checksumOk);
        out.emplace_back(r.bytes.begin() + 1, r.bytes.begin() + 8);
    }
    return out;
}

// Each command preceded by the unlock request.
std::vector<Bytes> WithUnlocks(const std::vector<Bytes>& commands) {
    std::vector<Bytes> out;
    for (const auto& c : commands) {
        out.push_back(kUnlock);
        out.push_back(c);
    }
    return out;
}

}  // namespace

TEST(SettingsAit, PairingHalvesForNewFirmwareThenTurnsZeroIntoThirty) {
    StartLibrary(0);
    const struct {
        const char* what;
        std::uint8_t firmware, seconds, ticks;
    } cases[] = {
        {"0 s means 30 s", 20, 0, 234},
        {"30 s on firmware 27 is halved to 15 s", 27, 30, 117},
        {"1 s on firmware 27 halves to 0, which means 30 s", 27, 1, 234},
        {"firmware 26 keeps the seconds", 26, 30, 234},
        {"a long window stops at 255 ticks", 20, 200, 255},
    };
    int n = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AitRig r = PlaceAit(c.firmware, n++);
        EXPECT_EQ(AM_StartPairing(r.id, c.seconds, 0), 1);
        const std::vector<Bytes> want = WithUnlocks({{0x05, 0x00, 0x0C, 0x12, 0xE7, 0, 0}, {0x01, c.ticks, 0x13, 0, 0, 0, 0}});
        EXPECT_EQ(Sent(*r.twin), want);
        EXPECT_EQ(r.twin->Taken().size(), 2u);
    }
}

TEST(SettingsAit, PairingWithResetClearsThePairingTableInEepromFirst) {
    StartLibrary(0);
    AitRig r = PlaceAit(20);
    EXPECT_EQ(AM_StartPairing(r.id, 10, 1), 1);
    const std::vector<Bytes> want = WithUnlocks({
        {0x14, 0x02, 0x13, 0, 0, 0, 0},
        {0x04, 0x01, 16, 0x03, 0, 0, 0},
        {0x04, 0x01, 17, 0x05, 0, 0, 0},
        {0x04, 0x01, 18, 0xFF, 0, 0, 0},
        {0x04, 0x02, 0x11, 0, 0, 0, 0},
        {0x05, 0x00, 0x0C, 0x12, 0xE7, 0, 0},
        {0x01, 78, 0x13, 0, 0, 0, 0},
    });
    EXPECT_EQ(Sent(*r.twin), want);
    const auto eeprom = r.twin->Eeprom();
    EXPECT_EQ(eeprom[16], 0x03);
    EXPECT_EQ(eeprom[17], 0x05);
    EXPECT_EQ(eeprom[18], 0xFF);
}

TEST(SettingsAit, RfTestKindAndChannel) {
    StartLibrary(0);
    const struct {
        int type;
        std::uint8_t channel, kind, sentChannel;
    } cases[] = {{1, 5, 2, 5}, {2, 128, 4, 128}, {0, 129, 3, 32}, {7, 255, 3, 32}};
    AitRig r = PlaceAit(20);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        r.twin->ClearLog();
        EXPECT_EQ(AM_SetRFTestMode(r.id, c.type, c.channel), 1);
        EXPECT_EQ(Sent(*r.twin), WithUnlocks({{0x03, c.kind, c.sentChannel, 0, 0, 0, 0}}));
    }
}

// The tag's low half follows a process-wide sequence, one step per state
// command; the fifth byte is the XOR of the three before it.
TEST(SettingsAit, StateTaggedValueAndItsSequence) {
    StartLibrary(0);
    AitRig r = PlaceAit(20);
    EXPECT_EQ(AM_SetDeviceState(r.id, 1), 1);
    EXPECT_EQ(AM_SetDeviceState(r.id, 2), 1);
    r.twin->ClearLog();
    EXPECT_EQ(AM_SetDeviceState(r.id, 5), 1);
    EXPECT_EQ(Sent(*r.twin), WithUnlocks({{0x06, 0xE3, 0x05, 0x00, 0xE6, 0, 0}}));
    // Thirteen more bring the low half round to 0.
    for (int i = 0; i < 13; ++i) AM_SetDeviceState(r.id, 0x40);
    const auto taken = r.twin->Taken();
    ASSERT_EQ(taken.size(), 16u);
    EXPECT_EQ(taken[14][1], 0xEF);
    EXPECT_EQ(taken.back(), (Bytes{0x06, 0xE0, 0x40, 0x00, 0xA0, 0, 0}));
}

TEST(SettingsAit, TemporaryDpiOnlyFromFirmware40) {
    StartLibrary(0);
    AitRig older = PlaceAit(39, 1);
    EXPECT_EQ(AM_SetTempDPI(older.id, 3, 4), 256);
    EXPECT_TRUE(older.twin->Log().empty());
    AitRig newer = PlaceAit(40, 2);
    EXPECT_EQ(AM_SetTempDPI(newer.id, 0x12, 0x34), 1);
    EXPECT_EQ(Sent(*newer.twin), WithUnlocks({{0x06, 0xD0, 0x12, 0x34, 0xD0 ^ 0x12 ^ 0x34, 0, 0}}));
}

TEST(SettingsAit, ButtonMaskThroughTheExport) {
    StartLibrary(0);
    AitRig r = PlaceAit(20);
    EXPECT_EQ(AM_SetButtonMask(r.id, 0x1F, 1, 0x33, 0), 1);
    EXPECT_EQ(Sent(*r.twin), WithUnlocks({{0x02, 0x1F, 0x33, 0x01, 0, 0, 0}}));
}

TEST(SettingsAit, EepromWriteThenReadThroughTheOperations) {
    StartLibrary(0);
    AitRig r = PlaceAit(20);
    const AM_ITEM_DEF rec = AM_GetDeviceInfoByUinqueID(r.id);
    ASSERT_NE(rec.ops.eepromWrite, nullptr);
    ASSERT_NE(rec.ops.eepromRead, nullptr);
    amlib::OpenedDevice dev(PathOf(rec), amlib::DeviceMode::Query);
    ASSERT_TRUE(dev);
    const unsigned char data[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_EQ(rec.ops.eepromWrite(dev.get(), 40, data, sizeof data, nullptr, nullptr), 1);
    const auto eeprom = r.twin->Eeprom();
    EXPECT_TRUE(std::equal(std::begin(data), std::end(data), eeprom.begin() + 40));
    // Reads go in blocks of seven at 40 and 47; the first six bytes of a
    // block come back as stored (the seventh is where the reply's checksum is).
    unsigned char got[10] = {};
    r.twin->ClearLog();
    EXPECT_EQ(rec.ops.eepromRead(dev.get(), 40, got, sizeof got, nullptr, nullptr), 1);
    EXPECT_TRUE(std::equal(data, data + 6, got));
    EXPECT_TRUE(std::equal(data + 7, data + 10, got + 7));
    const std::vector<Bytes> want = WithUnlocks({
        {0x14, 0x02, 0x13, 0, 0, 0, 0},
        {0x04, 0x00, 40, 0, 0, 0, 0},
        {0x04, 0x00, 47, 0, 0, 0, 0},
        {0x04, 0x02, 0x11, 0, 0, 0, 0},
    });
    EXPECT_EQ(Sent(*r.twin), want);
}

TEST(SettingsAit, RefreshRereadsIdentifyAndReportMode) {
    StartLibrary(0);
    AitRig r = PlaceAit(20);
    vdev::AitReceiver::Identity changed;
    changed.firmwareRev = 20;
    changed.model = 0x21;
    changed.info = 7;
    changed.versionHigh = 3;
    changed.versionMid = 4;
    changed.reportMode = 2;
    changed.irModel = 0x22;
    r.twin->SetIdentity(changed);
    ts::ClearEvents();
    AM_RefreshInfo();
    ASSERT_TRUE(ts::WaitForKindCount(AM_EVENT_LOGIC_CHANGED, 1, kWaitMs));
    const AM_ITEM_DEF after = ts::EventsOfKind(AM_EVENT_DEVICE_CHANGED).at(0).item;
    EXPECT_EQ(after.uniqueId, r.id);
    EXPECT_EQ(after.extraCode, 0x21);
    EXPECT_EQ(after.infoValue, 7u);
    const std::uint8_t last = 'A' ^ 'J' ^ 20 ^ 0x21 ^ 7 ^ 3 ^ 4;
    EXPECT_EQ(after.version, (3u << 16) | (4u << 8) | last);
    EXPECT_FLOAT_EQ(after.rateValue, 2.0f);
    EXPECT_EQ(after.rateCode, 30);
    EXPECT_EQ(after.code3, 0x22);
    // Refresh takes no unlock and carries out no command; the logic record follows.
    EXPECT_TRUE(r.twin->Taken().empty());
    EXPECT_EQ(AM_GetDeviceLogicInfoByUinqueID(r.id).version, after.version);
}

TEST(SettingsExports, UnknownIdsAndMissingOperationsAnswerUnsupported) {
    StartLibrary(0);
    // A listed record with an empty table, and an id nobody has.
    AM_ITEM_DEF bare = FamilyRecord(2, u"\\\\?\\hid#vid_1a2b&pid_7777#9&f0001#{4d1e55b2-f16f-11cf-88cb-001111000030}");
    const std::uint32_t bareId = amlib::InsertDevice(bare);
    for (std::uint32_t id : {bareId, 999u}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(AM_SetButtonMask(id, 1, 0, 0, 0), 256);
        EXPECT_EQ(AM_SetDeviceState(id, 1), 256);
        EXPECT_EQ(AM_SetTempDPI(id, 1, 2), 256);
        EXPECT_EQ(AM_SetReportInterval(id, 1.0f), 256);
        EXPECT_EQ(AM_SetPCIndex(id, 1), 0);
        EXPECT_EQ(AM_LedFlashOn(id, 1, 1), 0);
        EXPECT_EQ(AM_SetRFTestMode(id, 1, 1), 0);
        EXPECT_EQ(AM_StartPairing(id, 1, 0), 0);
    }
}

TEST(SettingsExports, PairingAndRfTestGiveZeroWhenTheDeviceCannotBeOpened) {
    StartLibrary(0);
    AitRig r = PlaceAit(20);
    vdev::Bus().RemoveAll();
    EXPECT_EQ(AM_StartPairing(r.id, 0, 0), 0);
    EXPECT_EQ(AM_SetRFTestMode(r.id, 1, 1), 0);
    EXPECT_EQ(AM_SetDeviceState(r.id, 1), 1);  // the export answers 1; the operation found nothing to open
}

TEST(SettingsExports, PcIndexByUniqueIdAndByAddress) {
    StartLibrary(0);
    vdev::Par2801Device::Identity id;
    id.code3 = 7;
    id.pcIndex = 3;
    const Placed p = Place(std::make_shared<vdev::Par2801Device>(id), 0x1a2b, 0x2800, Instance(1));
    ASSERT_TRUE(amlib::IdentifyPath(p.path));
    const AM_ITEM_DEF par = AM_GetDeviceInfoByPath(p.path.c_str());
    ASSERT_EQ(par.type, 2u);
    // A record of another type with an all-zero address.
    AM_ITEM_DEF other = FamilyRecord(5, u"\\\\?\\hid#vid_1a2b&pid_7778#9&f0002#{4d1e55b2-f16f-11cf-88cb-001111000030}");
    const std::uint32_t otherId = amlib::InsertDevice(other);

    unsigned char index = 0xEE;
    EXPECT_EQ(AM_GetPCIndex(par.uniqueId, &index), 1);
    EXPECT_EQ(index, 3);
    index = 0xEE;
    EXPECT_EQ(AM_GetPCIndex(otherId, &index), 0);
    EXPECT_EQ(AM_GetPCIndex(12345u, &index), 0);
    EXPECT_EQ(index, 0xEE);

    const unsigned char radio[6] = {0x66, 0x55, 0x44, 0x33, 0x22, 0x11};
    const unsigned char zero[6] = {};
    const unsigned char unknown[6] = {0x66, 0x55, 0x44, 0x33, 0x22, 0x12};
    EXPECT_EQ(AM_GetPCIndex(radio, &index), 1);
    EXPECT_EQ(index, 3);
    index = 0xEE;
    EXPECT_EQ(AM_GetPCIndex(zero, &index), 0);
    EXPECT_EQ(AM_GetPCIndex(unknown, &index), 0);
    EXPECT_EQ(index, 0xEE);
}

TEST(SettingsExports, ReportIntervalValue) {
    const struct {
        float ms;
        int v;
    } cases[] = {
        {1.0f, 2},       // 2.768 truncated
        {0.5f, 0},       // negative clamps to 0
        {10.0f, 255},    // 297 clamps to 255
        {8.7f, 255},     // 255.08: just over
        {4.0f, 101},
        {-3.0f, 0},
        {1e30f, 255},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ms);
        EXPECT_EQ(amlib::settings::ReportIntervalValue(c.ms), c.v);
    }
}

namespace {
std::vector<std::pair<unsigned, Bytes>> gEepromWrites;
int AMLIB_CALL RecordEepromWrite(AM_HANDLE, unsigned int address, const unsigned char* data, unsigned int length,
                                 unsigned char*, unsigned char*) {
    gEepromWrites.emplace_back(address, Bytes(data, data + length));
    return 1;
}
}  // namespace

// A PAR2801 device with EEPROM: the value goes to EEPROM address 60 through
// the record's EEPROM-write operation, then the interval command.
TEST(SettingsExports, ReportIntervalOnAPar2801WithEeprom) {
    StartLibrary(0);
    vdev::Par2801Device::Identity id;
    id.kind = 0xC0;
    id.code3 = 9;
    auto twin = std::make_shared<vdev::Par2801Device>(id);
    const Placed p = Place(twin, 0x1a2b, 0x2800, Instance(1));
    ASSERT_TRUE(amlib::IdentifyPath(p.path));
    const std::uint32_t uid = AM_GetDeviceInfoByPath(p.path.c_str()).uniqueId;
    {
        std::lock_guard<std::mutex> lock(amlib::Lists().lock);
        AM_ITEM_DEF* rec = amlib::FindDeviceByUniqueIdLocked(uid);
        ASSERT_NE(rec, nullptr);
        ASSERT_EQ(rec->type, 13u);
        rec->ops.eepromWrite = RecordEepromWrite;
    }
    const struct {
        float ms;
        std::uint8_t v;
    } cases[] = {{1.0f, 2}, {0.5f, 0}, {10.0f, 255}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ms);
        gEepromWrites.clear();
        twin->ClearLog();
        EXPECT_EQ(AM_SetReportInterval(uid, c.ms), 1);
        ASSERT_EQ(gEepromWrites.size(), 1u);
        EXPECT_EQ(gEepromWrites[0].first, 60u);
        EXPECT_EQ(gEepromWrites[0].second, Bytes{c.v});
        const auto log = twin->Log();
        ASSERT_EQ(log.size(), 1u);
        Bytes want(21, 0);
        want[0] = 5;
        want[3] = 0x11;
        want[4] = 0x0F;
        want[5] = 0x02;
        EXPECT_EQ(log[0].bytes, want);
    }
}

// A transmitter whose slot has emptied is answered 1 without a call.
namespace {
std::vector<std::pair<unsigned, unsigned>> gPcIndexCalls;
int AMLIB_CALL RecordPcIndex(unsigned int uid, unsigned int index) {
    gPcIndexCalls.emplace_back(uid, index);
    return 1;
}
}  // namespace

TEST(SettingsExports, PcIndexReachesOnlyTransmittersInTheirSlot) {
    StartLibrary(0);
    AM_ITEM_DEF rx = FamilyRecord(14, u"\\\\?\\hid#vid_1a2b&pid_7779#9&f0003#{4d1e55b2-f16f-11cf-88cb-001111000030}");
    UseSlot(rx, 1, 0x31);
    UseSlot(rx, 2, 0x32);
    rx.ops.pcIndex = RecordPcIndex;
    rx.ops.txPcIndex = RecordPcIndex;
    const std::uint32_t uid = amlib::InsertDevice(rx);
    {
        std::lock_guard<std::mutex> lock(amlib::Lists().lock);
        amlib::FindLogicByUniqueIdLocked(uid + 2)->slots[2].bytes[0] = 0;
    }
    EXPECT_EQ(AM_SetPCIndex(uid, 4), 1);
    EXPECT_EQ(AM_SetPCIndex(uid + 1, 5), 1);
    EXPECT_EQ(AM_SetPCIndex(uid + 2, 6), 1);
    const std::vector<std::pair<unsigned, unsigned>> want = {{uid, 4}, {uid + 1, 5}};
    EXPECT_EQ(gPcIndexCalls, want);
}

namespace {

std::shared_ptr<vdev::Par2801Device> PlacePar2801(std::uint32_t& uid, std::uint8_t kind = 0) {
    vdev::Par2801Device::Identity id;
    id.code3 = 7;
    id.kind = kind;
    id.rate = 50;
    id.rateCode = 4;
    id.byte17 = 0x17;
    auto twin = std::make_shared<vdev::Par2801Device>(id);
    const Placed p = Place(twin, 0x1a2b, 0x2800, Instance(1));
    EXPECT_TRUE(amlib::IdentifyPath(p.path));
    uid = AM_GetDeviceInfoByPath(p.path.c_str()).uniqueId;
    twin->ClearLog();
    return twin;
}

Bytes Par2801Request(std::initializer_list<std::uint8_t> head) {
    Bytes r(21, 0);
    std::copy(head.begin(), head.end(), r.begin());
    return r;
}

}  // namespace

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

    EXPECT_EQ(AM_StartPairing(AM_GetDeviceInfoByPath(m.path.c_str()).uniqueId, 0, 0), 1);
    const auto mlog = classic->Log();
    ASSERT_EQ(mlog.size(), 1u);
    EXPECT_EQ(mlog[0].kind, vdev::Received::Kind::Feature);
    EXPECT_EQ(mlog[0].bytes, (Bytes{0x00, 0x00, 0x04, 0x3C, 0, 0, 0, 0, 0}));

    EXPECT_EQ(AM_StartPairing(AM_GetDeviceInfoByPath(u.path.c_str()).uniqueId, 0, 0), 1);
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
    EXPECT_EQ(AM_StartPairing(AM_GetDeviceInfoByPath(m.path.c_str()).uniqueId, 0, 0), 0);
    EXPECT_TRUE(win8->Log().empty());
}

TEST(SettingsMosartMuchip, MuchipRefreshRereadsInfoAndVersion) {
    StartLibrary(0);
    auto muchip = std::make_shared<vdev::MuchipReceiver>(vdev::MuchipReceiver::Identity{false, 7, 3, 0x0102, false});
    const Placed u = Place(muchip, 0x1a2b, 0x0800, Instance(1));
    ASSERT_TRUE(amlib::IdentifyPath(u.path));
    const std::uint32_t uid = AM_GetDeviceInfoByPath(u.path.c_str()).uniqueId;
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
    for (int i = 1; i < 64; ++i) r[64] ^= r[i];
    return r;
}

// The unlock request begins 88, but byte 0 goes out as the report id 0.
const Bytes kRxUnlock = Par2403Report({0x00, 0x92, 0x9D, 0x56, 0x26, 0x64, 0x89, 0x54});
const Bytes kRxLock = Par2403Report({0x00, 0x00, 0x0C, 0x12, 0x03, 0x05, 0x12, 0x00});

struct RxRig {
    std::shared_ptr<vdev::Par2403Receiver> twin;
    std::u16string path;
    std::uint32_t id = 0;
};

RxRig PlaceReceiver(const vdev::Par2403Receiver::Identity& ident) {
    RxRig r;
    r.twin = std::make_shared<vdev::Par2403Receiver>(ident);
    r.path = Place(r.twin, 0x1a2b, 0x2400, Instance(1)).path;
    EXPECT_TRUE(amlib::IdentifyPath(r.path));
    r.id = AM_GetDeviceInfoByPath(r.path.c_str()).uniqueId;
    EXPECT_NE(r.id, 0u);
    r.twin->ClearLog();
    return r;
}

}  // namespace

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

TEST(SettingsPar2403, TransmitterOperationsGoThroughTheReceiver) {
    StartLibrary(0);
    RxRig r = PlaceReceiver(ReceiverWithSlots1And3());
    using Relay = std::pair<int, Bytes>;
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
        const auto before = r.twin->Relayed().size();
        EXPECT_EQ(c.call(), 1);
        const auto relayed = r.twin->Relayed();
        ASSERT_EQ(relayed.size(), before + 1);
        EXPECT_EQ(relayed.back(), c.relayed);
        // Framed: unlock, hand over, read the answer, lock.
        const auto log = r.twin->Log();
        ASSERT_EQ(log.size(), 4u);
        EXPECT_EQ(log.front().bytes, kRxUnlock);
        Bytes handOver(65, 0);
        handOver[1] = 0x04;
        handOver[2] = static_cast<std::uint8_t>(c.relayed.first);
        handOver[3] = static_cast<std::uint8_t>(c.relayed.second.size() + 2);
        handOver[4] = 0x90;
        std::copy(c.relayed.second.begin(), c.relayed.second.end(), handOver.begin() + 5);
        for (int i = 1; i < 64; ++i) handOver[64] ^= handOver[i];
        EXPECT_EQ(log[1].bytes, handOver);
        EXPECT_EQ(log[2].bytes, Par2403Report({0x00, 0x05, static_cast<std::uint8_t>(c.relayed.first)}));
        EXPECT_EQ(log.back().bytes, kRxLock);
    }
}

// Slot 1 leaves, slot 3 stays and reconnects, slot 4 arrives: the events
// come in slot order, then 6; the logic list follows at once.
TEST(SettingsPar2403, RefreshAddsChangesAndRemovesTransmitters) {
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
    second.transmitters.erase(second.transmitters.begin());  // slot 1 gone
    second.transmitters[0].bytes[2] = 0x43;                  // slot 3's model now 0x43, connected
    vdev::Par2403Receiver::Transmitter t4;
    t4.slot = 4;
    t4.bytes = {0x54, 0x64, 0x34, 0, 0, 0, 0x77, 0, 0};
    second.transmitters.push_back(t4);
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
    const auto events = ts::Events();
    EXPECT_EQ(NameOf(events[0].item), u"TX1");
    EXPECT_EQ(NameOf(events[1].item), u"TX3");
    EXPECT_EQ(NameOf(events[2].item), u"TX4");
    EXPECT_EQ(events[3].item.version, 0x020304u);

    const AM_ITEM_DEF tx3 = AM_GetDeviceLogicInfoByUinqueID(r.id + 3);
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

// The single device takes 00 0A 02 between unlock and lock; a transmitter
// whose slot kind is 3 takes 0A 02 00 00 through the receiver; any other
// transmitter, and the receiver itself, has no report interval.
TEST(SettingsPar2403, ReportIntervalBySlotKindAndType) {
    StartLibrary(0);
    RxRig r = PlaceReceiver(ReceiverWithSlots1And3());
    {
        std::lock_guard<std::mutex> lock(amlib::Lists().lock);
        AM_ITEM_DEF* tx3 = amlib::FindLogicByUniqueIdLocked(r.id + 3);
        ASSERT_NE(tx3, nullptr);
        tx3->slots[3].bytes[0] = 3;
        tx3->ops.eepromWrite = RecordEepromWrite;
    }
    gEepromWrites.clear();
    EXPECT_EQ(AM_SetReportInterval(r.id, 1.0f), 256);
    EXPECT_EQ(AM_SetReportInterval(r.id + 1, 1.0f), 256);
    EXPECT_TRUE(r.twin->Log().empty());
    EXPECT_TRUE(gEepromWrites.empty());

    EXPECT_EQ(AM_SetReportInterval(r.id + 3, 10.0f), 1);
    ASSERT_EQ(gEepromWrites.size(), 1u);
    EXPECT_EQ(gEepromWrites[0], (std::pair<unsigned, Bytes>{60u, {255}}));
    const auto relayed = r.twin->Relayed();
    ASSERT_EQ(relayed.size(), 1u);
    EXPECT_EQ(relayed[0], (std::pair<int, Bytes>{3, {0x0A, 0x02, 0x00, 0x00}}));
    const auto log = r.twin->Log();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log.front().bytes, kRxUnlock);
    EXPECT_EQ(log.back().bytes, kRxLock);
}

TEST(SettingsPar2403, ReportIntervalOnTheSingleDevice) {
    StartLibrary(0);
    vdev::Par2403Receiver::Identity single;
    single.kind = 1;
    RxRig r = PlaceReceiver(single);
    ASSERT_EQ(AM_GetDeviceInfoByUinqueID(r.id).type, 16u);
    EXPECT_EQ(AM_SetReportInterval(r.id, 0.5f), 1);
    std::vector<Bytes> sent;
    for (const auto& rec : r.twin->Log()) sent.push_back(rec.bytes);
    EXPECT_EQ(sent, (std::vector<Bytes>{kRxUnlock, Par2403Report({0x00, 0x0A, 0x02}), kRxLock}));
}
