// The vendor report decoder, as tables of report bytes and the effects each
// report has: the events in order, the trigger input, thumb-wheel steps.
#include <gtest/gtest.h>

#include "tests/core/report_fixture.h"

namespace {

using namespace reptest;

// The expected trigger input: the device buttons and the bits that changed, a key press or release
// byte, and the unique id of the record whose identification it must carry.
struct Trig {
    std::uint32_t buttons, changed;
    std::uint8_t press, release;
    std::uint32_t uniqueIdOfIdentity;  // whose identification the record carries
};

// One table row: the report bytes, decoded under path, with the event kinds and trigger inputs
// expected in order. It also holds the scroll accumulator's value afterwards, which is 0 unless a
// thumb-wheel report moves it.
struct ReportCase {
    const char* name;
    std::u16string path;
    std::vector<std::uint8_t> report;
    std::vector<int> events;
    std::vector<Trig> triggers;
    int accumulator = 0;
};

// Prints only the name, so gtest failure messages name the row.
std::ostream& operator<<(std::ostream& os, const ReportCase& c) { return os << c.name; }

class ReportEffects : public ReportTest, public ::testing::WithParamInterface<ReportCase> {};

// A logic record wins over the device record with the same id. A logic record with uniqueId 0
// counts as absent, and the device entry is used instead.
AM_ITEM_DEF IdentityOf(std::uint32_t uniqueId) {
    const AM_ITEM_DEF logic = LogicById(uniqueId);
    return logic.uniqueId ? logic : DeviceById(uniqueId);
}

// Decodes the case's report, under the path as raw input names it, and
// checks what it did.
void ExpectEffects(const ReportCase& c) {
    Decode(c.report, c.path);

    // Comparing whole vectors checks order and count, so an extra event fails as surely as a
    // missing one.
    EXPECT_EQ(Kinds(), c.events);
    const auto triggers = Triggers();
    ASSERT_EQ(triggers.size(), c.triggers.size());
    for (std::size_t i = 0; i < triggers.size(); ++i) {
        SCOPED_TRACE(i);
        const amlib::TriggerInput& t = triggers[i];
        const Trig& want = c.triggers[i];
        EXPECT_EQ(t.deviceButtons, want.buttons);
        EXPECT_EQ(t.deviceChanged, want.changed);
        // None of these reports carry mouse buttons, so the mouse fields must stay zero.
        EXPECT_EQ(t.mouseButtons, 0u);
        EXPECT_EQ(t.mouseChanged, 0u);
        EXPECT_EQ(t.keyPress, want.press);
        EXPECT_EQ(t.keyRelease, want.release);
        const AM_ITEM_DEF id = IdentityOf(want.uniqueIdOfIdentity);
        EXPECT_EQ(t.kind, id.type);
        EXPECT_EQ(t.code3, id.code3);
        EXPECT_EQ(t.code2, id.code2);
        EXPECT_EQ(t.code1, id.code1);
        EXPECT_EQ(t.vendorId, id.vendorId);
        EXPECT_EQ(t.productId, id.productId);
    }
    // Rows without an accumulator value expect 0, so a report that moves the scroll accumulator by
    // mistake fails here.
    EXPECT_EQ(amlib::State().scrollAccumulator.load(), c.accumulator);
}

TEST_P(ReportEffects, RaiseExactlyTheirEventsAndTriggerInput) {
    ListEveryFamily();
    ExpectEffects(GetParam());
}

// On Windows enumeration lists "\\?\hid#vid_248a&pid_8266&mi_01&col02#..."
// while raw input names the same collection "\\?\HID#VID_248A&...&Col02#...".
TEST_P(ReportEffects, AlsoWhenEnumerationListedThePathInItsOwnCase) {
    // Paths are listed lower-cased but decoded under raw input's spelling. Every row must still
    // give the same result, so the device lookup must ignore case.
    ListEveryFamily(amlib::ToLower);
    ExpectEffects(GetParam());
}

// 0x20 >> 5 is slot 1 and 0x40 >> 5 is slot 2, whose transmitter is record 22, as
// TransmitterButtons and the transmitter test below show. 0x60, slot 3, has no paired transmitter
// and raises nothing.
constexpr std::uint8_t kTx1 = 0x20, kTx2 = 0x40;  // slot numbers in the top bits of r[2]

// Worked rows: PresenterButtonDown turns bytes 0x05 and 0x01 into buttons 0x105, all changed from
// 0. A key byte yields a press trigger and then a release trigger. ThumbWheelBack's 0xFE adds -2,
// read as a signed byte, and an unlisted receiver's wheel still adds 3. Size is part of each
// match: 32 receiver-looking bytes give only event 8, and a 9-byte report 7 gives nothing.
INSTANTIATE_TEST_SUITE_P(
    Families, ReportEffects,
    ::testing::Values(
        // ---- presenter: report 7, 8 bytes, checked
        ReportCase{"PresenterButtonDown", kPresenter, Checked(Bytes(8, {7, 0x05, 0x01})), {8}, {{0x105, 0x105, 0, 0, 10}}},
        ReportCase{"PresenterKeyPressesAndReleasesOnce", kPresenter, Checked(Bytes(8, {7, 0, 0, 0x41})), {8},
                   {{0, 0, 0x41, 0, 10}, {0, 0, 0, 0x41, 10}}},
        ReportCase{"PresenterUnchangedWithoutKeyOnlyReports", kPresenter, Checked(Bytes(8, {7})), {8}, {}},
        ReportCase{"PresenterFailingItsChecksumIsIgnored", kPresenter, Unchecked(Bytes(8, {7, 1, 0, 0x41})), {}, {}},
        ReportCase{"PresenterNotListedIsIgnored", kUnlisted, Checked(Bytes(8, {7, 1})), {}, {}},
        ReportCase{"PresenterKeepAliveOnlyReports", kPresenter, Checked(Bytes(8, {7, 0xFF, 0xFF, 0x0C, 0x12})), {8}, {}},
        ReportCase{"PresenterStatusRaisesTheLogicEventTwice", kPresenter, Checked(Bytes(8, {7, 0xFE, 0xFD, 3, 4})),
                   {7, 7}, {}},
        ReportCase{"NineByteReportSevenIsNoPresenterReport", kPresenter, Checked(Bytes(9, {7, 1})), {}, {}},
        // ---- receiver: report 0, 0xFD, 33 bytes, checked
        ReportCase{"ReceiverStatusChanged", kReceiver, Checked(Bytes(33, {0, 0xFD, 0x10, 0, 0, 0, 4, 9, 8})), {7}, {}},
        ReportCase{"ReceiverStatusOtherAction", kReceiver, Checked(Bytes(33, {0, 0xFD, 0x10, 0, 0, 0, 7, 9, 8})), {}, {}},
        ReportCase{"ReceiverStatusNotListed", kUnlisted, Checked(Bytes(33, {0, 0xFD, 0x10, 0, 0, 0, 4, 9, 8})), {}, {}},
        ReportCase{"TransmitterChanged", kReceiver, Checked(Bytes(33, {0, 0xFD, kTx1 | 0x0E, 0, 0, 0, 4, 9, 8})), {7}, {}},
        ReportCase{"TransmitterOfAnUnpairedSlotRaisesNothing", kReceiver,
                   Checked(Bytes(33, {0, 0xFD, 0x60 | 0x0E, 0, 0, 0, 4, 9, 8})), {}, {}},
        ReportCase{"TransmitterButtons", kReceiver, Checked(Bytes(33, {0, 0xFD, kTx2 | 0x0F, 0, 0, 0, 1, 0x03})), {},
                   {{3, 3, 0, 0, 22}}},
        ReportCase{"ThumbWheelBack", kReceiver, Checked(Bytes(33, {0, 0xFD, kTx1 | 0x0E, 0, 0, 0, 2, 0xFE})), {}, {}, -2},
        ReportCase{"ThumbWheelOfAnUnlistedReceiver", kUnlisted, Checked(Bytes(33, {0, 0xFD, 0x0F, 0, 0, 0, 2, 0x03})),
                   {}, {}, 3},
        ReportCase{"ThirtyTwoBytesAreNoReceiverReport", kReceiver,
                   Checked(Bytes(32, {0, 0xFD, kTx1 | 0x0E, 0, 0, 0, 2, 0xFE})), {8}, {}},
        ReportCase{"ReceiverFailingItsChecksumIsNoReceiverReport", kReceiver,
                   Unchecked(Bytes(33, {0, 0xFD, kTx1 | 0x0E, 0, 0, 0, 2, 0xFE})), {}, {}},
        // ---- gaming: checked, more than 12 bytes
        ReportCase{"GamingStageChanged", kGaming, Checked(Bytes(16, {4, 0x0C, 2, 0x10, 0x20, 5})), {6, 7, 8}, {}},
        ReportCase{"GamingStageOfAnUnlistedMouse", kUnlisted, Checked(Bytes(16, {4, 0x0C, 2, 0x10, 0x20, 5})), {8}, {}},
        ReportCase{"GamingButtonsChangedReportTwice", kGaming, Checked(Bytes(16, {4, 0x0B, 1})), {8, 8}, {}},
        ReportCase{"GamingButtonsUnchanged", kGaming, Checked(Bytes(16, {4, 0x0B, 0})), {8}, {}},
        ReportCase{"GamingInformationRaisesNothing", kGaming, Checked(Bytes(16, {4, 0x13, 0x13, 0, 1, 2, 3, 4})), {}, {}},
        ReportCase{"GamingOtherReport", kGaming, Checked(Bytes(13, {4, 0x55})), {8}, {}},
        // ---- the rest: short or failing the checksum
        ReportCase{"SmallGamingButtons", kGaming, Bytes(6, {4, 0x0C, 0x12, 0x03, 0x05, 0x06}), {}, {{6, 6, 0, 0, 30}}},
        ReportCase{"SmallGamingButtonsUnlisted", kUnlisted, Bytes(6, {4, 0x0C, 0x12, 0x03, 0x05, 0x06}), {}, {}},
        ReportCase{"KeyboardButtonsAndKey", kKeyboard, Bytes(6, {5, 0x12, 0x14, 0x01, 0x02, 0x2C}), {8},
                   {{0x201, 0x201, 0, 0, 40}, {0, 0, 0x2C, 0, 40}, {0, 0, 0, 0x2C, 40}}},
        ReportCase{"KeyboardNothingChangedNoKey", kKeyboard, Bytes(6, {5, 0x12, 0x14}), {8}, {}},
        ReportCase{"KeyboardButtonsOfAnotherKind", kGeneric, Bytes(6, {5, 0x12, 0x14, 0x01}), {}, {}},
        ReportCase{"KeyboardStatus", kKeyboard, Bytes(10, {5, 0x12, 0x13, 0, 0x44, 0x55, 0, 0, 0x00, 0x66}),
                   {8, 8, 6, 7}, {}},
        ReportCase{"KeyboardStatusOfAnotherKind", kGeneric, Bytes(10, {5, 0x12, 0x13, 0, 0x44, 0x55, 0, 0, 0, 0x66}),
                   {}, {}},
        ReportCase{"OneByteButtonsEvenUnchanged", kKeyboard, Bytes(8, {5, 0x12, 0x12, 0x00}), {8}, {{0, 0, 0, 0, 40}}},
        ReportCase{"OneByteButtons", kKeyboard, Bytes(8, {5, 0x12, 0x12, 0x09}), {8}, {{9, 9, 0, 0, 40}}},
        ReportCase{"WirelessMouseButtons", kWireless, Unchecked(Bytes(35, {7, 0x02})), {8}, {{2, 2, 0, 0, 50}}},
        ReportCase{"WirelessMouseButtonsOfAnotherKind", kGeneric, Unchecked(Bytes(35, {7, 0x02})), {}, {}},
        ReportCase{"WirelessMouseButtonsNotListed", kUnlisted, Unchecked(Bytes(35, {7, 0x02})), {}, {}},
        ReportCase{"OneByteIsTooShortForAnything", kPresenter, Bytes(1, {7}), {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- what the records take from the reports ----

TEST_F(ReportTest, ReportEventRecordCarriesPathIdLengthPayloadAndKeyBytes) {
    ListEveryFamily();
    // Eight bytes are report id 7 followed by a seven-byte payload. The record copies those seven
    // bytes and must hold 0 just behind them.
    const auto r = Checked(Bytes(8, {7, 0x01, 0x00, 0x41, 0x42, 0x43}));
    Decode(r, kPresenter);
    const auto events = Events();
    ASSERT_EQ(events.size(), 1u);
    const amlib::ReportEventRecord& rec = events[0].report;
    EXPECT_EQ(events[0].reportPath, kPresenter);
    EXPECT_EQ(events[0].param2, 0);
    EXPECT_EQ(rec.reportId, 7);
    EXPECT_EQ(rec.payloadLength, 7);
    EXPECT_TRUE(std::equal(r.begin() + 1, r.end(), rec.payload));
    EXPECT_EQ(rec.payload[7], 0) << "zero behind the payload";
    // Presenter reports put r[3] into keyByte and r[4] into secondKeyByte.
    EXPECT_EQ(rec.keyByte, 0x41);
    EXPECT_EQ(rec.secondKeyByte, 0x42);

    // Other families leave the key bytes 0.
    Decode(Checked(Bytes(13, {4, 0x55, 0x41, 0x42})), kGaming);
    EXPECT_EQ(Events().back().report.keyByte, 0);
    // A 13-byte gaming report gives payloadLength 12, and its 0x41 at r[2] does not become a key
    // byte.
    EXPECT_EQ(Events().back().report.payloadLength, 12);
}

TEST_F(ReportTest, PresenterStatusUpdatesTheEntryAndItsLogicRecord) {
    ListEveryFamily();
    // r[3]=0x33 and r[4]=0x44 land in words 44 and 52 of both records. Of the two events, the
    // first carries the updated device record and the second the logic record of id 10.
    Decode(Checked(Bytes(8, {7, 0xFE, 0xFD, 0x33, 0x44})), kPresenter);
    for (const AM_ITEM_DEF& rec : {DeviceById(10), LogicById(10)}) {
        EXPECT_EQ(amlib::FamilyWord(rec, 44), 0x33u);
        EXPECT_EQ(amlib::FamilyWord(rec, 52), 0x44u);
    }
    const auto events = Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(amlib::FamilyWord(events[0].item, 44), 0x33u);
    EXPECT_EQ(events[1].item.uniqueId, 10u);
}

TEST_F(ReportTest, PresenterButtonsAreComparedWithTheLastReport) {
    ListEveryFamily();
    // Changed bits are the XOR with the last buttons: 0x01 gives 0x01, 0x03 gives 0x02, the repeat
    // gives 0 and no trigger, and 0x02 gives 0x01. Event 8 is still raised for all four reports.
    for (std::uint8_t b : {0x01, 0x03, 0x03, 0x02}) Decode(Checked(Bytes(8, {7, b})), kPresenter);
    const auto t = Triggers();
    ASSERT_EQ(t.size(), 3u) << "the repeated 0x03 changes nothing";
    EXPECT_EQ(t[0].deviceChanged, 0x01u);
    EXPECT_EQ(t[1].deviceChanged, 0x02u);
    EXPECT_EQ(t[2].deviceButtons, 0x02u);
    EXPECT_EQ(t[2].deviceChanged, 0x01u);
    EXPECT_EQ(Kinds(), (std::vector<int>{8, 8, 8, 8}));
}

TEST_F(ReportTest, ReceiverStatusUpdatesWordsAndLogicRecord) {
    ListEveryFamily();
    Decode(Checked(Bytes(33, {0, 0xFD, 0x10, 0, 0, 0, 4, 0x61, 0x62})), kReceiver);
    for (const AM_ITEM_DEF& rec : {DeviceById(20), LogicById(20)}) {
        EXPECT_EQ(amlib::FamilyWord(rec, 44), 0x61u);
        EXPECT_EQ(amlib::FamilyWord(rec, 52), 0x62u);
    }
    ASSERT_EQ(Kinds(), (std::vector<int>{7}));
    EXPECT_EQ(amlib::FamilyWord(Events()[0].item, 52), 0x62u);
}

TEST_F(ReportTest, TransmitterReportUpdatesItsSlotEverywhere) {
    ListEveryFamily();
    // 0x40|0x0F addresses slot 2, which is record 22. Its words take 0x71 and 0x72, and slot 2
    // stores them reversed, in bytes[17] then bytes[16]. The slot is copied into receiver 20's
    // device and logic records, while their own words and record 21 stay untouched. A single
    // logic-changed event carries record 22.
    Decode(Checked(Bytes(33, {0, 0xFD, 0x40 | 0x0F, 0, 0, 0, 4, 0x71, 0x72})), kReceiver);
    const AM_ITEM_DEF tx = LogicById(22);
    EXPECT_EQ(amlib::FamilyWord(tx, 44), 0x71u);
    EXPECT_EQ(amlib::FamilyWord(tx, 52), 0x72u);
    EXPECT_EQ(tx.slots[2].bytes[17], 0x71);
    EXPECT_EQ(tx.slots[2].bytes[16], 0x72);
    for (const AM_ITEM_DEF& rec : {DeviceById(20), LogicById(20)}) {
        EXPECT_EQ(std::memcmp(&rec.slots[2], &tx.slots[2], sizeof tx.slots[2]), 0);
        EXPECT_EQ(amlib::FamilyWord(rec, 44), 0u) << "the receiver's own words stay";
    }
    EXPECT_EQ(LogicById(21).slots[2].bytes[17], 0) << "another transmitter's record stays";
    const auto events = Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, AM_EVENT_LOGIC_CHANGED);
    EXPECT_EQ(events[0].item.uniqueId, 22u);
    EXPECT_EQ(amlib::FamilyWord(events[0].item, 44), 0x71u);
}

TEST_F(ReportTest, GamingStageUpdatesItsWordsAndReportsOnlyChanges) {
    ListEveryFamily();
    const float rate = 100.0f;
    {
        std::lock_guard<std::mutex> lock(amlib::Lists().lock);
        // A known rate, set under the list lock, so that a stage write past the family words would
        // show as a changed rateValue.
        amlib::FindDeviceByUniqueIdLocked(30)->rateValue = rate;
    }
    const auto stage2 = Checked(Bytes(16, {4, 0x0C, 0x02, 0x10, 0x20, 0x0D}));
    // Stage 2 carries values 0x10 and 0x20, and r[5]=0x0D gives a stage count of 5 from its low
    // three bits. Stages sit 4 bytes apart, so stage 2's values go to offsets 56+8 and 76+8.
    Decode(stage2, kGaming);
    AM_ITEM_DEF rec = DeviceById(30);
    EXPECT_EQ(amlib::FamilyWord(rec, 44), 5u) << "stage count, low three bits of r[5]";
    EXPECT_EQ(amlib::FamilyWord(rec, 52), 2u);
    EXPECT_EQ(amlib::FamilyWord(rec, 56 + 8), 0x10u);
    EXPECT_EQ(amlib::FamilyWord(rec, 76 + 8), 0x20u);
    ASSERT_EQ(Kinds(), (std::vector<int>{6, 7, 8}));
    EXPECT_EQ(amlib::FamilyWord(Events()[0].item, 52), 2u);
    EXPECT_EQ(amlib::FamilyWord(Events()[1].item, 44), 5u);

    // The same stage again changes nothing, so events 6 and 7 are not raised a second time.
    Decode(stage2, kGaming);
    EXPECT_EQ(Kinds(), (std::vector<int>{6, 7, 8, 8})) << "the same stage again only reports";

    // Stage 7's second value would land beyond the family words, on the rate.
    Decode(Checked(Bytes(16, {4, 0x0C, 0x07, 0x11, 0x22, 0x05})), kGaming);
    rec = DeviceById(30);
    EXPECT_EQ(amlib::FamilyWord(rec, 56 + 28), 0x11u);
    // Stage 7 puts 0x11 at 56+28. Its second value would go to 76+28, yet the rate fields must
    // still hold 100 and 0.
    EXPECT_EQ(rec.rateValue, rate);
    EXPECT_EQ(rec.rateCode, 0);
}

TEST_F(ReportTest, GamingInformationFillsFlagAndSpareBytes) {
    ListEveryFamily();
    // r[4] to r[6] land in spare bytes 4 to 6 and r[7] in byte 0, while r[3] is stored nowhere
    // among them. Flag bit 2 is set and the register counter reaches 1, with no event raised.
    Decode(Checked(Bytes(16, {4, 0x13, 0x13, 0x99, 0xA4, 0xA5, 0xA6, 0xA7})), kGaming);
    const AM_ITEM_DEF rec = DeviceById(30);
    EXPECT_EQ(rec.flags & 2u, 2u);
    const std::uint8_t want[8] = {0xA7, 0, 0, 0, 0xA4, 0xA5, 0xA6, 0};
    EXPECT_EQ(std::memcmp(rec.spare1588, want, 8), 0);
    EXPECT_EQ(amlib::Registers().gamingInfoReports, 1u);
    EXPECT_TRUE(Kinds().empty());
}

TEST_F(ReportTest, KeyboardStatusUpdatesTheEntryAndReportsWithItsFlag) {
    ListEveryFamily();
    // In both records of id 40, r[9]=0x66 becomes rateCode and slots[0].bytes[4], r[4]=0x44
    // becomes extraCode and bytes[5], and r[5]=0x55 becomes code3 and bytes[2]. With r[8]=0x20,
    // both report events carry param2 0x40.
    Decode(Bytes(10, {5, 0x12, 0x13, 0, 0x44, 0x55, 0, 0, 0x20, 0x66}), kKeyboard);
    for (const AM_ITEM_DEF& rec : {DeviceById(40), LogicById(40)}) {
        EXPECT_EQ(rec.rateCode, 0x66);
        EXPECT_EQ(rec.extraCode, 0x44);
        EXPECT_EQ(rec.code3, 0x55);
        EXPECT_EQ(rec.slots[0].bytes[2], 0x55);
        EXPECT_EQ(rec.slots[0].bytes[5], 0x44);
        EXPECT_EQ(rec.slots[0].bytes[4], 0x66);
    }
    const auto events = Events();
    ASSERT_EQ(Kinds(), (std::vector<int>{8, 8, 6, 7}));
    EXPECT_EQ(events[0].param2, 0x40);
    EXPECT_EQ(events[1].param2, 0x40);
    EXPECT_EQ(events[2].item.rateCode, 0x66);
}

TEST_F(ReportTest, UnlistedKeyboardStyleDeviceIsIdentifiedByItsPath) {
    ListEveryFamily();
    auto r = Bytes(17, {5, 0x12, 0x14, 0x00, 0x00, 0x3A});
    r[16] = 0x77;
    // The path supplies kind 1 and the vendor and product ids, and r[16] of this 17-byte report
    // supplies code3. The buttons stay 0, so only key 0x3A's press and release triggers appear.
    Decode(r, kUnlisted);
    const auto t = Triggers();
    ASSERT_EQ(t.size(), 2u) << "nothing changed: the key press and release only";
    for (const amlib::TriggerInput& in : t) {
        EXPECT_EQ(in.kind, 1u);
        EXPECT_EQ(in.vendorId, 0x1D57u);
        EXPECT_EQ(in.productId, 0xFA60u);
        EXPECT_EQ(in.code3, 0x77);
    }
    EXPECT_EQ(t[0].keyPress, 0x3A);
    EXPECT_EQ(t[1].keyRelease, 0x3A);
    EXPECT_EQ(Kinds(), (std::vector<int>{8}));

    // One-byte buttons: a short report carries no model code.
    Decode(Bytes(8, {5, 0x12, 0x12, 0x04}), kUnlisted);
    ASSERT_EQ(Triggers().size(), 3u);
    EXPECT_EQ(Triggers()[2].productId, 0xFA60u);
    // The 8-byte one-byte-buttons report is still identified by its path, but it carries no model
    // byte, so code3 is 0.
    EXPECT_EQ(Triggers()[2].code3, 0);

    // Without a product id in the path there is no identification.
    Decode(Bytes(8, {5, 0x12, 0x12, 0x00}), u"\\\\?\\HID#VID_1D57&MI_01#a&1&0&0001" + kGuid);
    // This path has no PID_ part, so no trigger input is built.
    EXPECT_EQ(Triggers().size(), 3u);
    // Nothing changed and no key: no identification is built either.
    Decode(Bytes(6, {5, 0x12, 0x14, 0, 0, 0}), kUnlisted);
    EXPECT_EQ(Triggers().size(), 3u);
    EXPECT_EQ(Kinds(), (std::vector<int>{8, 8}));
}

TEST_F(ReportTest, NothingIsRaisedWithoutACallback) {
    ListEveryFamily();
    // With the callback cleared, nothing is raised or recorded, but decoding still updates the
    // records, as word 44 shows.
    amlib::State().callback.store(nullptr);
    Decode(Bytes(6, {5, 0x12, 0x14, 0x01, 0x00, 0x2C}), kKeyboard);
    Decode(Checked(Bytes(8, {7, 0xFE, 0xFD, 3, 4})), kPresenter);
    EXPECT_TRUE(Kinds().empty());
    EXPECT_TRUE(Triggers().empty()) << "keyboard-style input needs a client";
    EXPECT_EQ(amlib::FamilyWord(DeviceById(10), 44), 3u) << "records are still kept up to date";
}

}  // namespace
