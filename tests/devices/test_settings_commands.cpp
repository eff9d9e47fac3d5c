// The exported setting commands over the virtual bus: the requests the AIT
// receiver takes (checked byte for byte against what it logged), the
// pairing-time rules, the tagged value and its sequence, the PC index in both
// forms, the report interval's value and the "unsupported" answers.
#include <cmath>
#include <limits>

#include "devicelib/devices/identification.h"
#include "devicelib/devices/open_device.h"
#include "devicelib/devices/settings_commands.h"
#include "tests/devices/test_settings_fixture.h"

using namespace devtest;
using namespace idtest;
using namespace settingstest;

namespace {

// Drives the library's exported setting calls against virtual devices on the test bus and compares
// what each device logged or carried out with the expected requests. AIT receivers come from
// PlaceAit, which identifies them and clears their log so only the command under test remains.
// Sent cuts each logged report down to bytes 1 to 7, and WithUnlocks builds the expected list with
// the unlock request before every command. Other tests insert bare records with InsertDevice, or
// patch a record's operation table under the list lock so calls are recorded instead of reaching a
// device.
const Bytes kUnlock = {0, 0x12, 0x12, 0x12, 0x12, 0x12, 0x12};  // bytes 1 to 7

// A placed virtual AIT receiver together with the unique id the library gave it after
// identification.
struct AitRig {
    // Keeps the virtual device alive and gives the checks its Log, Taken and Eeprom.
    std::shared_ptr<vdev::AitReceiver> twin;
    std::uint32_t id = 0;
};

// Places one AIT receiver with the given firmware revision, identifies its path and returns its
// id. n picks the bus instance, so one test can place several receivers side by side, as the
// pairing cases do with n++. The log is cleared last, so identification traffic never shows up in
// Sent.
AitRig PlaceAit(std::uint8_t firmwareRev, int n = 1) {
    vdev::AitReceiver::Identity ident;
    // The firmware revision is what the pairing halving (27 and up here) and the temporary-DPI
    // gate (40 and up) are checked against.
    ident.firmwareRev = firmwareRev;
    ident.model = 0x11;
    ident.irModel = 0x12;
    AitRig r;
    r.twin = std::make_shared<vdev::AitReceiver>(ident);
    const Placed p = Place(r.twin, 0x1a2b, 0x0100, Instance(n));
    EXPECT_TRUE(amlib::IdentifyPath(p.path));
    r.id = AM_GetDeviceInfoByPath(reinterpret_cast<const am_wchar*>(p.path.c_str())).uniqueId;
    EXPECT_NE(r.id, 0u);
    r.twin->ClearLog();
    return r;
}

// Bytes 1 to 7 of every report the device was sent; each must carry a good checksum.
std::vector<Bytes> Sent(const vdev::FeatureDevice& dev) {
    // Reports are taken in log order. Byte 0 and bytes 8 onward are dropped, so every logged
    // report must be at least 8 bytes long.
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

// Each case places a fresh receiver on its own instance, starts pairing without reset and expects
// two unlocked commands, the second carrying the tick count. The expected ticks are 7.8 per
// second: 30 s gives 234 and 15 s gives 117, while 200 s would give 1560 and is capped at 255. On
// firmware 27, 1 s halves to 0, which is then read as 30 s and gives 234.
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
    // Rises per case so no two receivers share an instance.
    int n = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AitRig r = PlaceAit(c.firmware, n++);
        EXPECT_EQ(AM_StartPairing(r.id, c.seconds, 0), 1);
        const std::vector<Bytes> want = WithUnlocks({{0x05, 0x00, 0x0C, 0x12, 0xE7, 0, 0}, {0x01, c.ticks, 0x13, 0, 0, 0, 0}});
        EXPECT_EQ(Sent(*r.twin), want);
        // Taken counts the commands the receiver carried out, so 2 means both were accepted.
        EXPECT_EQ(r.twin->Taken().size(), 2u);
    }
}

// With reset set, four requests come before the pairing commands: a request beginning 0x14, three
// EEPROM byte writes at 16, 17 and 18, and a request beginning 0x04 0x02. This is the same framing
// the EEPROM read uses below. Then the two pairing commands follow, with 10 s as 78 ticks. Each of
// the seven commands sits behind its own unlock.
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
    // One receiver serves all cases. Its log is cleared per case, so each case expects a single
    // unlocked command.
    AitRig r = PlaceAit(20);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        r.twin->ClearLog();
        // The kind byte follows the type: 1 gives 2, 2 gives 4, and both 0 and 7 give 3. A channel
        // of 128 goes out as it is, while 129 and 255 go out as 32.
        EXPECT_EQ(AM_SetRFTestMode(r.id, c.type, c.channel), 1);
        EXPECT_EQ(Sent(*r.twin), WithUnlocks({{0x03, c.kind, c.sentChannel, 0, 0, 0, 0}}));
    }
}

// The tag's low half follows a process-wide sequence, one step per state
// command; the fifth byte is the XOR of the three before it.
TEST(SettingsAit, StateTaggedValueAndItsSequence) {
    StartLibrary(0);
    AitRig r = PlaceAit(20);
    // Two state commands go first, so the command under test is the third in the sequence, tagged
    // 0xE3. Its check byte is 0xE3 ^ 0x05 ^ 0x00 = 0xE6.
    EXPECT_EQ(AM_SetDeviceState(r.id, 1), 1);
    EXPECT_EQ(AM_SetDeviceState(r.id, 2), 1);
    // ClearLog empties only the log that Sent reads. Taken still holds the two earlier commands,
    // which is why 16 are counted below.
    r.twin->ClearLog();
    EXPECT_EQ(AM_SetDeviceState(r.id, 5), 1);
    EXPECT_EQ(Sent(*r.twin), WithUnlocks({{0x06, 0xE3, 0x05, 0x00, 0xE6, 0, 0}}));
    // Thirteen more bring the low half round to 0.
    for (int i = 0; i < 13; ++i) AM_SetDeviceState(r.id, 0x40);
    // After 0xE3 come 0xE4 through 0xEF, then 0xE0. taken[14] is the fifteenth state command, low
    // half 15. The sixteenth wraps to 0, and its check byte is 0xE0 ^ 0x40 ^ 0x00 = 0xA0.
    const auto taken = r.twin->Taken();
    ASSERT_EQ(taken.size(), 16u);
    EXPECT_EQ(taken[14][1], 0xEF);
    EXPECT_EQ(taken.back(), (Bytes{0x06, 0xE0, 0x40, 0x00, 0xA0, 0, 0}));
}

// Firmware 39 answers 256 and sends nothing, not even the unlock. From 40 on, the two values go
// out after the tag 0xD0, with the same XOR check byte as the state command.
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
    // The arguments land out of order: the mask first, then the fourth argument (0x33), then the
    // third (1).
    EXPECT_EQ(AM_SetButtonMask(r.id, 0x1F, 1, 0x33, 0), 1);
    EXPECT_EQ(Sent(*r.twin), WithUnlocks({{0x02, 0x1F, 0x33, 0x01, 0, 0, 0}}));
}

// Calls the record's own EEPROM operations on a device opened in query mode, bypassing the
// exports, and checks the virtual EEPROM directly.
TEST(SettingsAit, EepromWriteThenReadThroughTheOperations) {
    StartLibrary(0);
    AitRig r = PlaceAit(20);
    const AM_ITEM_DEF rec = AM_GetDeviceInfoByUinqueID(r.id);
    // The ASSERTs stop the test before a null operation could be called.
    ASSERT_NE(rec.ops.eepromWrite, nullptr);
    ASSERT_NE(rec.ops.eepromRead, nullptr);
    amlib::OpenedDevice dev(PathOf(rec), amlib::DeviceMode::Query);
    ASSERT_TRUE(dev);
    const unsigned char data[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // Ten bytes written at address 40 must land at EEPROM 40 to 49.
    EXPECT_EQ(rec.ops.eepromWrite(dev.get(), 40, data, sizeof data, nullptr, nullptr), 1);
    const auto eeprom = r.twin->Eeprom();
    EXPECT_TRUE(std::equal(std::begin(data), std::end(data), eeprom.begin() + 40));
    // Reads go in blocks of seven at 40 and 47: reply bytes 2 to 8, every
    // byte as stored.
    unsigned char got[10] = {};
    // Clearing here leaves only the read's requests for the comparison below.
    r.twin->ClearLog();
    EXPECT_EQ(rec.ops.eepromRead(dev.get(), 40, got, sizeof got, nullptr, nullptr), 1);
    EXPECT_TRUE(std::equal(std::begin(data), std::end(data), got));
    // Ten bytes need two blocks, 40 to 46 and 47 to 53. The blocks are framed by the same 0x14 and
    // 0x04 0x02 requests as the pairing reset, and each request sits behind its own unlock.
    const std::vector<Bytes> want = WithUnlocks({
        {0x14, 0x02, 0x13, 0, 0, 0, 0},
        {0x04, 0x00, 40, 0, 0, 0, 0},
        {0x04, 0x00, 47, 0, 0, 0, 0},
        {0x04, 0x02, 0x11, 0, 0, 0, 0},
    });
    EXPECT_EQ(Sent(*r.twin), want);
}

// Changes the virtual receiver's identity after placement and triggers a library-wide refresh. The
// updated record is taken from the first device-changed event once a logic-changed event has
// arrived.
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
    // Worked value: the low byte of version is the XOR of 'A', 'J', the firmware revision and the
    // model, info, high and mid values. The upper bytes are 3 and 4.
    const std::uint8_t last = 'A' ^ 'J' ^ 20 ^ 0x21 ^ 7 ^ 3 ^ 4;
    EXPECT_EQ(after.version, (3u << 16) | (4u << 8) | last);
    // Report mode 2 is expected to give rate value 2.0 and rate code 30, and the IR model becomes
    // code3.
    EXPECT_FLOAT_EQ(after.rateValue, 2.0f);
    EXPECT_EQ(after.rateCode, 30);
    EXPECT_EQ(after.code3, 0x22);
    // Refresh takes no unlock and carries out no command; the logic record follows.
    EXPECT_TRUE(r.twin->Taken().empty());
    EXPECT_EQ(AM_GetDeviceLogicInfoByUinqueID(r.id).version, after.version);
}

// Two failure answers are checked. Button mask, state, temporary DPI and report interval return
// 256, while PC index, LED flash, RF test and pairing return 0. A record with no operations and an
// id never issued must give the same answers.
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

// Emptying the bus leaves the record listed while its path can no longer be opened.
TEST(SettingsExports, PairingAndRfTestGiveZeroWhenTheDeviceCannotBeOpened) {
    StartLibrary(0);
    AitRig r = PlaceAit(20);
    vdev::Bus().RemoveAll();
    EXPECT_EQ(AM_StartPairing(r.id, 0, 0), 0);
    EXPECT_EQ(AM_SetRFTestMode(r.id, 1, 1), 0);
    EXPECT_EQ(AM_SetDeviceState(r.id, 1), 1);  // the export answers 1; the operation found nothing to open
}

// The PC index is read both by unique id and by a 6-byte address. Every failure returns 0 and must
// leave index holding its 0xEE marker.
TEST(SettingsExports, PcIndexByUniqueIdAndByAddress) {
    StartLibrary(0);
    vdev::Par2801Device::Identity id;
    id.code3 = 7;
    id.pcIndex = 3;
    // The placed device holds PC index 3, the value both kinds of lookup must return.
    const Placed p = Place(std::make_shared<vdev::Par2801Device>(id), 0x1a2b, 0x2800, Instance(1));
    ASSERT_TRUE(amlib::IdentifyPath(p.path));
    const AM_ITEM_DEF par = AM_GetDeviceInfoByPath(reinterpret_cast<const am_wchar*>(p.path.c_str()));
    ASSERT_EQ(par.type, 2u);
    // A record of another type with an all-zero address.
    AM_ITEM_DEF other = FamilyRecord(5, u"\\\\?\\hid#vid_1a2b&pid_7778#9&f0002#{4d1e55b2-f16f-11cf-88cb-001111000030}");
    const std::uint32_t otherId = amlib::InsertDevice(other);

    // 0xEE is a marker that shows whether a call wrote to index.
    unsigned char index = 0xEE;
    EXPECT_EQ(AM_GetPCIndex(par.uniqueId, &index), 1);
    EXPECT_EQ(index, 3);
    index = 0xEE;
    EXPECT_EQ(AM_GetPCIndex(otherId, &index), 0);
    EXPECT_EQ(AM_GetPCIndex(12345u, &index), 0);
    EXPECT_EQ(index, 0xEE);

    // Only radio finds the placed device; unknown differs from it in the last byte alone.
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


// A PAR2801 device with EEPROM: the value goes to EEPROM address 60 through
// the record's EEPROM-write operation, then the interval command.
TEST(SettingsExports, ReportIntervalOnAPar2801WithEeprom) {
    // Kind 0xC0 places a type-13 record, which takes the report interval; a type-2 record refuses
    // it with 256.
    StartLibrary(0);
    vdev::Par2801Device::Identity id;
    id.kind = 0xC0;
    id.code3 = 9;
    auto twin = std::make_shared<vdev::Par2801Device>(id);
    const Placed p = Place(twin, 0x1a2b, 0x2800, Instance(1));
    ASSERT_TRUE(amlib::IdentifyPath(p.path));
    const std::uint32_t uid = AM_GetDeviceInfoByPath(reinterpret_cast<const am_wchar*>(p.path.c_str())).uniqueId;
    {
        // Under the list lock, the record's EEPROM write is swapped for the fixture's recorder, so
        // the write lands in gEepromWrites and never appears in the device log. The lock is
        // released before any export runs.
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
        // Both capture buffers are cleared per case, so each case expects exactly one EEPROM write
        // and one logged request.
        gEepromWrites.clear();
        twin->ClearLog();
        EXPECT_EQ(AM_SetReportInterval(uid, c.ms), 1);
        ASSERT_EQ(gEepromWrites.size(), 1u);
        EXPECT_EQ(gEepromWrites[0].first, 60u);
        EXPECT_EQ(gEepromWrites[0].second, Bytes{c.v});
        const auto log = twin->Log();
        ASSERT_EQ(log.size(), 1u);
        // The command request is the same in every case: the interval value travels only through
        // the EEPROM write at 60.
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
// Calls seen by RecordPcIndex, in order, as (unique id, index) pairs.
std::vector<std::pair<unsigned, unsigned>> gPcIndexCalls;
// Installed below as both the pcIndex and the txPcIndex operation. It records each call and
// reports success.
int AMLIB_CALL RecordPcIndex(unsigned int uid, unsigned int index) {
    gPcIndexCalls.emplace_back(uid, index);
    return 1;
}
}  // namespace

// A type-14 record with slots 1 and 2 in use gives logic records at uid, uid + 1 and uid + 2.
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
        // Zeroing the first byte of slot 2 empties that slot. The export for uid + 2 then still
        // answers 1, but nothing is recorded for it.
        amlib::FindLogicByUniqueIdLocked(uid + 2)->slots[2].bytes[0] = 0;
    }
    EXPECT_EQ(AM_SetPCIndex(uid, 4), 1);
    EXPECT_EQ(AM_SetPCIndex(uid + 1, 5), 1);
    EXPECT_EQ(AM_SetPCIndex(uid + 2, 6), 1);
    const std::vector<std::pair<unsigned, unsigned>> want = {{uid, 4}, {uid + 1, 5}};
    EXPECT_EQ(gPcIndexCalls, want);
}

