// Every family's virtual device identified over the virtual bus: the record
// each detector makes (type, name, codes, strings, slots, operations), the
// edge cases of the detector chain, and the button masks sent at insertion.
#include <cmath>

#include "devicelib/devices/family_gaming.h"
#include "devicelib/devices/identification.h"
#include "devicelib/devices/trigger_bindings.h"
#include "tests/devices/test_identification_fixture.h"
#if !defined(_WIN32)
#include "platform/sim/sim_bluetooth.h"
#endif

using namespace devtest;
using namespace idtest;

namespace {

// Expected record for one case, filled in order by aggregate initialization, so a case may stop
// after the firmware revision: the chip name then defaults to empty, the manufacturer to "Virtual
// Maker", the button-mask operation to absent and flags to 0.
struct Expect {
    std::uint32_t type;
    std::u16string name;
    std::uint8_t code1, code2, code3, firmwareRev;
    std::u16string chipName = u"";
    std::u16string manufacturer = u"Virtual Maker";
    bool buttonMask = false;
    std::uint32_t flags = 0;
};

// Checks every Expect field against the listed record. It then checks two rules that hold whatever
// the case: the EEPROM read operation is present exactly for types 3 to 5, and the firmware data
// operation is expected absent in every case.
void ExpectRecord(const AM_ITEM_DEF& rec, const Expect& e) {
    EXPECT_EQ(rec.type, e.type);
    EXPECT_EQ(NameOf(rec), e.name);
    EXPECT_EQ(rec.code1, e.code1);
    EXPECT_EQ(rec.code2, e.code2);
    EXPECT_EQ(rec.code3, e.code3);
    EXPECT_EQ(rec.firmwareRev, e.firmwareRev);
    EXPECT_EQ(amlib::FieldText(rec.chipName), e.chipName);
    EXPECT_EQ(amlib::FieldText(rec.manufacturerString), e.manufacturer);
    EXPECT_EQ(rec.ops.buttonMask != nullptr, e.buttonMask);
    EXPECT_EQ(rec.flags, e.flags);
    // The gaming mice's EEPROM operations are built; operations that come
    // with later work stay empty, never a stand-in.
    EXPECT_EQ(rec.ops.eepromRead != nullptr, rec.type >= 3 && rec.type <= 5);
    EXPECT_EQ(rec.ops.firmwareData, nullptr);
}

// One row of the family table: a label for SCOPED_TRACE, a factory that puts the device on the bus
// and returns its placement, and the expected record. The factory runs only when its row is
// reached, so each device is added after the previous row's Reset has emptied the bus.
struct Case {
    const char* what;
    std::function<Placed()> place;
    Expect expect;
};

// Runs the detector chain on one path and returns the single listed record. The list must be empty
// beforehand, since the count check expects exactly one device. With EXPECT rather than ASSERT, a
// failure still goes on to read index 0.
AM_ITEM_DEF IdentifyOne(const Placed& p) {
    EXPECT_TRUE(amlib::IdentifyPath(p.path));
    EXPECT_EQ(AM_GetDeviceCount(), 1);
    return AM_GetDeviceInfoByIndex(0);
}

// Empties the library's lists and the virtual bus, so the next placement starts from nothing and
// IdentifyOne's count of one holds again.
void Reset() {
    amlib::ClearLists();
    vdev::Bus().RemoveAll();
}

TEST(Identification, EachFamilyDeviceBecomesItsRecord) {
    using namespace vdev;
    StartLibrary(0);
    // Each row uses its own instance number, so every path differs. The Mosart vendor with product
    // 0x4200 falls through to a generic mouse of type 254, and the Win8 receiver leaves the
    // manufacturer empty. The G4 mouse at firmware 27 reports codes 0 and model 0, where the
    // firmware 30 row reports 1, 2 and 3.
    const Case cases[] = {
        {"AM feature device",
         [] { return Place(std::make_shared<AmDevice>(AmDevice::Identity{7, 0x21, 5, "AM Presenter"}), 0x1a2b, 0xA0,
                           Instance(1)); },
         {10, u"AM Presenter", 5, 0, 0x21, 7, u"", u"Virtual Maker", true}},
        {"Mosart classic receiver",
         [] { return Place(std::make_shared<MosartReceiver>(MosartReceiver::Identity{false, 6, {{'2', '3', 0, 6}}}),
                           0x062A, 0x4101, Instance(2)); },
         {7, u"Mosart", 0, 0, 0, 6}},
        {"Mosart classic receiver without its string, product 0x410C",
         [] { return Place(std::make_shared<MosartReceiver>(MosartReceiver::Identity{}), 0x062A, 0x410C, Instance(3)); },
         {7, u"Mosart", 0, 0, 0, 0}},
        {"Mosart Win8 receiver: no manufacturer string read",
         [] { return Place(std::make_shared<MosartReceiver>(MosartReceiver::Identity{true, 9, std::nullopt}), 0x056E,
                           0x1234, Instance(4)); },
         {7, u"Mosart Win8", 0, 0, 0, 9, u"", u""}},
        {"Mosart vendor, product 0x4200: an ordinary mouse",
         [] { return Place(std::make_shared<MosartReceiver>(MosartReceiver::Identity{true, 9, std::nullopt}), 0x062A,
                           0x4200, Instance(5)); },
         {254, u"Mouse", 0, 0, 0, 0}},
        {"gaming ARM mouse",
         [] { return Place(std::make_shared<GamingArmDevice>(GamingArmDevice::Identity{20, 3, 1, 5, 1, 2, 0, 0x82}),
                           0x1a2b, 0x0300, Instance(6)); },
         {3, u"Gaming RX[ARM model 5]", 1, 2, 5, 3, u"", u"Virtual Maker", false, 4}},
        {"gaming ARM 8-bit line, byte 21 bit 0 set",
         [] { return Place(std::make_shared<GamingArmDevice>(GamingArmDevice::Identity{5, 3, 1, 6, 1, 2, 1, 0}),
                           0x1a2b, 0x0301, Instance(7)); },
         {4, u"Gaming RX[ARM model 6]", 1, 2, 6, 3, u"", u"Virtual Maker", false, 4}},
        {"gaming ARM 8-bit line, byte 21 bit 0 clear",
         [] { return Place(std::make_shared<GamingArmDevice>(GamingArmDevice::Identity{5, 3, 1, 6, 1, 2, 0, 0}),
                           0x1a2b, 0x0302, Instance(8)); },
         {4, u"Gaming RX[ARM model 6]", 1, 2, 6, 3}},
        {"gaming G4 mouse with codes in string 198",
         [] { return Place(std::make_shared<GamingG4Mouse>(GamingG4Mouse::Identity{30, 2, 3, 1, 2, 1}), 0x1a2b,
                           0x0500, Instance(9)); },
         {5, u"G4 model 3", 1, 2, 3, 30, u"G4 sensor 2"}},
        {"gaming G4 mouse, firmware 27: no codes",
         [] { return Place(std::make_shared<GamingG4Mouse>(GamingG4Mouse::Identity{27, 1, 3, 1, 2, 1}), 0x1a2b,
                           0x0501, Instance(10)); },
         {5, u"G4 model 0", 0, 0, 0, 27, u"G4 sensor 1"}},
        {"Muchip receiver",
         [] { return Place(std::make_shared<MuchipReceiver>(MuchipReceiver::Identity{false, 7, 3, 0x0102, false}),
                           0x1a2b, 0x0800, Instance(11)); },
         {8, u"Muchip RX", 0, 0, 0, 3}},
        {"Nordic receiver answering '1'",
         [] { return Place(std::make_shared<MuchipReceiver>(MuchipReceiver::Identity{true, 7, 4, 0x010203, true}),
                           0x1a2b, 0x0900, Instance(12)); },
         {9, u"Nordic RX", 0, 0, 0, 4}},
        {"keyboard with the fixed serial",
         [] { return PlaceSpec(FixedSerialKeyboard(0x1a2b, 0x0FA0, Instance(13))); },
         {250, u"TZR-PL846NV", 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // c.place() runs here, so the device exists only for this row.
        const AM_ITEM_DEF rec = IdentifyOne(c.place());
        ExpectRecord(rec, c.expect);
        // Every handle the detector opened must be closed again once identification returns,
        // checked row by row.
        EXPECT_EQ(vdev::Bus().OpenHandles(), 0);
        Reset();
    }
}

// The same keyboard as the table's fixed-serial row, but its serial differs only in the last
// character. That difference is enough for it not to be identified, and nothing is listed.
TEST(Identification, AKeyboardWithAnotherSerialIsNotListed) {
    StartLibrary(0);
    const Placed p = PlaceSpec(vdev::FixedSerialKeyboard(0x1a2b, 0x0FA0, Instance(1), u"TZR-PL846NW"));
    EXPECT_FALSE(amlib::IdentifyPath(p.path));
    EXPECT_EQ(AM_GetDeviceCount(), 0);
}

// Each row sets the receiver's report mode and whether it answers the IR query. In these rows
// rateValue is the mode as a float (3 gives 3.0, 1 gives 1.0), and flag 8 joins flag 16 only for
// modes 3 and 2. With no IR answer, code3 stays 0x11 from the first reply and rateValue is 100.0.
TEST(Identification, AitReceiverWithAndWithoutTheReportMode) {
    using vdev::AitReceiver;
    StartLibrary(0);
    const struct {
        const char* what;
        AitReceiver::Identity id;
        std::u16string name;
        std::uint8_t code3;
        float rate;
        std::uint8_t rateCode;
        std::uint32_t flags;
        bool tempDpiFirmware;
    } cases[] = {
        {"IR, mode 3, plug-in pairing", {41, 0x11, 9, 1, 2, true, 3, 0x12, 1}, u"AIT RX(插拔對碼)", 0x12, 3.0f, 2, 8 | 16, true},
        {"IR, mode 2, string 199 without bit 0", {30, 0x11, 9, 1, 2, true, 2, 0x13, 0}, u"AIT RX", 0x13, 2.0f, 30, 8 | 16, false},
        {"IR, mode 0", {30, 0x11, 9, 1, 2, true, 0, 0x14, std::nullopt}, u"AIT RX", 0x14, 0.0f, 90, 16, false},
        {"IR, mode 1 keeps the rate code", {30, 0x11, 9, 1, 2, true, 1, 0x15, std::nullopt}, u"AIT RX", 0x15, 1.0f, 0, 16, false},
        {"no IR answer keeps the first reply", {30, 0x11, 9, 1, 2, false, 3, 0x16, std::nullopt}, u"AIT RX", 0x11, 100.0f, 0, 16, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto twin = std::make_shared<AitReceiver>(c.id);
        const AM_ITEM_DEF rec = IdentifyOne(Place(twin, 0x1a2b, 0x0100, Instance(1)));
        EXPECT_EQ(rec.type, 1u);
        EXPECT_EQ(NameOf(rec), c.name);
        EXPECT_EQ(rec.code3, c.code3);
        // code3 is also copied into byte 2 of slot 0.
        EXPECT_EQ(rec.slots[0].bytes[2], c.code3);
        EXPECT_EQ(rec.extraCode, c.id.model);
        EXPECT_EQ(rec.firmwareRev, c.id.firmwareRev);
        EXPECT_EQ(rec.infoValue, c.id.info);
        EXPECT_FLOAT_EQ(rec.rateValue, c.rate);
        EXPECT_EQ(rec.rateCode, c.rateCode);
        EXPECT_EQ(rec.flags, c.flags);
        // The version's low byte is the reply's last byte, which the receiver fills with its XOR.
        const std::uint8_t last = 'A' ^ 'J' ^ c.id.firmwareRev ^ c.id.model ^ c.id.info ^ c.id.versionHigh ^ c.id.versionMid;
        // The version packs three bytes from high to low. The upper two are expected as 1 and 2 in
        // every row, so only the XOR byte varies with the identity.
        EXPECT_EQ(rec.version, (1u << 16) | (2u << 8) | last);
        // Every AIT record carries the button-mask operation.
        EXPECT_NE(rec.ops.buttonMask, nullptr);
        Reset();
    }
}

// The rows map the kind byte to the type: 0 and 0xA5 give 2, 0x80 gives 11, 0x40 gives 12 and 0xC0
// gives 13. With kind 0, firmware 63 instead of 62 adds the status bytes and the L prefix. Only
// the two EEPROM kinds get buffer A, and model 40 takes its own name with an empty chip name.
TEST(Identification, Par2801KindBitsGiveTheType) {
    using vdev::Par2801Device;
    StartLibrary(0);
    const struct {
        const char* what;
        std::uint8_t kind, firmware, detail, code3;
        std::uint32_t type;
        std::u16string name, chip;
        bool status, buffers;
    } cases[] = {
        {"kind 0", 0x00, 62, 0, 7, 2, u"PAR2801 model 7", u"Paw3204", false, false},
        {"kind 0, firmware 63 has status bytes", 0x00, 63, 3, 7, 2, u"LPAR2801 model 7", u"Paw3220", true, false},
        {"0xA5: top bits 0xA0 stay type 2", 0xA5, 62, 1, 8, 2, u"BPAR2801 model 8", u"Paw3204UL", false, false},
        {"0x80", 0x80, 10, 4, 9, 11, u"BPAR2801 model 9", u"Paw3610", true, false},
        {"0x40 with EEPROM", 0x40, 10, 5, 39, 12, u"LPAR2801 model 39", u"A3000", true, true},
        {"0xC0 with EEPROM, model 40 tells its name", 0xC0, 10, 7, 40, 13, u"Own name", u"", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Fields not varied per row get fixed values, so the checks below can use constants:
        // rateCode 4 passes through, status1 0x71 and build 0x73 show up only in rows with status
        // bytes, and byte17 reaches infoBytes[3].
        Par2801Device::Identity id;
        id.kind = c.kind;
        id.firmwareRev = c.firmware;
        id.detail = c.detail;
        id.code3 = c.code3;
        id.code1 = 3;
        id.rate = 50;
        id.rateCode = 4;
        id.status1 = 0x71;
        id.status2 = 0x72;
        id.build = 0x73;
        id.byte17 = 0x17;
        const AM_ITEM_DEF rec = IdentifyOne(Place(std::make_shared<Par2801Device>(id), 0x1a2b, 0x2800, Instance(1)));
        EXPECT_EQ(rec.type, c.type);
        EXPECT_EQ(NameOf(rec), c.name);
        EXPECT_EQ(amlib::FieldText(rec.chipName), c.chip);
        EXPECT_EQ(rec.code1, 3);
        EXPECT_EQ(rec.code3, c.code3);
        EXPECT_FLOAT_EQ(rec.rateValue, 1.0f);
        EXPECT_EQ(rec.rateCode, 4);
        EXPECT_EQ(rec.statusByte1, c.status ? 0x71 : 0);
        EXPECT_EQ(rec.slotInfo, c.status ? 0x73u : 0u);
        EXPECT_EQ(rec.bufferA != nullptr, c.buffers);
        EXPECT_EQ(rec.flags, 16u);
        // The extended info: the PC index and the maker's text.
        EXPECT_EQ(rec.infoBytes[2], id.pcIndex);
        EXPECT_EQ(rec.infoBytes[3], 0x17);
        EXPECT_EQ(amlib::FieldText(rec.manufacturerString), u"PAR maker");
        // The address is the same six bytes in every row, from identity fields the loop leaves at
        // their defaults.
        const std::uint8_t address[] = {0x66, 0x55, 0x44, 0x33, 0x22, 0x11};
        EXPECT_EQ(std::memcmp(rec.address, address, 6), 0);
        EXPECT_NE(rec.ops.buttonMask, nullptr);
        Reset();
    }
}

// With extended info off, the name comes from the model table (code3 2 gives "PAR2801 model 2").
// The manufacturer comes from the HID strings rather than the "PAR maker" seen in the extended
// rows above.
TEST(Identification, Par2801OlderFirmwareKeepsItsTableNameAndHidStrings) {
    StartLibrary(0);
    vdev::Par2801Device::Identity id;
    id.code3 = 2;
    id.extendedInfo = false;
    const AM_ITEM_DEF rec = IdentifyOne(Place(std::make_shared<vdev::Par2801Device>(id), 0x1a2b, 0x2800, Instance(1)));
    EXPECT_EQ(NameOf(rec), u"PAR2801 model 2");
    EXPECT_EQ(amlib::FieldText(rec.manufacturerString), u"Virtual Maker");
    EXPECT_EQ(rec.infoBytes[2], 0x66);  // identify reply byte 16 stands as the PC index
}

// The receiver itself fills slot 0 and its transmitters fill slots 1 and 3, while the other three
// slots stay zeroed. Each used slot also gets a logic record whose id is 10 plus the slot: 10, 11
// and 13.
TEST(Identification, Par2403ReceiverFillsItsSlotsAndLogicRecords) {
    StartLibrary(0);
    auto twin = std::make_shared<vdev::Par2403Receiver>(ReceiverWithSlots1And3());
    const AM_ITEM_DEF rec = IdentifyOne(Place(twin, 0x1a2b, 0x2400, Instance(1)));
    EXPECT_EQ(rec.type, 14u);
    EXPECT_EQ(NameOf(rec), u"PAR_RX");
    // code3 and code1 come from the identity's model0 (0x30) and code1 (4).
    EXPECT_EQ(rec.code3, 0x30);
    EXPECT_EQ(rec.code1, 4);
    EXPECT_EQ(rec.version, 0x010203u);
    EXPECT_EQ(rec.spare116, 0x040506u);
    for (int v = 0; v < 6; ++v) {
        SCOPED_TRACE(v);
        const bool used = v == 0 || v == 1 || v == 3;
        EXPECT_EQ(rec.slots[v].bytes[0], used ? 1 : 0);
        EXPECT_EQ(rec.slots[v].bytes[1], used ? 1 : 0);
    }
    // Nine identity bytes per slot: 5, 6 and the model code 2.
    EXPECT_EQ(rec.slots[1].bytes[5], 0x51);
    EXPECT_EQ(rec.slots[1].bytes[6], 0x61);
    EXPECT_EQ(rec.slots[3].bytes[2], 0x33);
    EXPECT_EQ(LogicIds(), (std::vector<std::uint32_t>{10, 11, 13}));
    // Logic record 13 is slot 3's transmitter, listed under its own model code rather than the
    // receiver's.
    EXPECT_EQ(AM_GetDeviceLogicInfoByUinqueID(13).code3, 0x33);
    EXPECT_NE(rec.ops.buttonMask, nullptr);
    EXPECT_NE(rec.bufferA, nullptr);
}

// Kind 0x81 counts as kind 1 and gives type 16. The name comes from the device's string, and the
// address is the radio bytes reversed: {1,...,6} is stored as {6,...,1}. This receiver has no
// button-mask operation and only one logic record.
TEST(Identification, Par2403SingleDeviceTakesNameAndAddressFromItsString) {
    StartLibrary(0);
    vdev::Par2403Receiver::Identity id;
    id.kind = 0x81;  // bit 7 is not part of the kind
    id.code3 = 0x44;
    id.radio = {1, 2, 3, 4, 5, 6};
    id.singleName = "Single Presenter";
    const AM_ITEM_DEF rec = IdentifyOne(Place(std::make_shared<vdev::Par2403Receiver>(id), 0x1a2b, 0x2401, Instance(1)));
    EXPECT_EQ(rec.type, 16u);
    EXPECT_EQ(NameOf(rec), u"Single Presenter");
    EXPECT_EQ(rec.code3, 0x44);
    const std::uint8_t address[] = {6, 5, 4, 3, 2, 1};
    EXPECT_EQ(std::memcmp(rec.address, address, 6), 0);
    EXPECT_EQ(rec.ops.buttonMask, nullptr);
    EXPECT_EQ(AM_GetDeviceLogicCount(), 1);
}

// Both gaming families copy their configuration from EEPROM into the record during identification.
TEST(Identification, GamingDevicesMirrorTheirConfiguration) {
    StartLibrary(0);
    auto arm = std::make_shared<vdev::GamingArmDevice>(vdev::GamingArmDevice::Identity{20, 3, 1, 5, 1, 2, 0, 0x82});
    std::vector<std::uint8_t> config(1360);
    // The pattern i * 7 wraps modulo 256, so every offset has a known value: config[7] is 49 and
    // config[8] is 56.
    for (std::size_t i = 0; i < config.size(); ++i) config[i] = static_cast<std::uint8_t>(i * 7);
    arm->eeprom.Put(0, config);
    AM_ITEM_DEF rec = IdentifyOne(Place(arm, 0x1a2b, 0x0300, Instance(1)));
    ASSERT_NE(rec.bufferA, nullptr);
    EXPECT_EQ(std::memcmp(rec.bufferA, config.data(), config.size()), 0);
    // bufferB must be nonzero at the last config index, 1359, and zero just past it.
    EXPECT_EQ(rec.bufferB[1359], 1);
    EXPECT_EQ(rec.bufferB[1360], 0);
    // The expected rate is 2 * 32 / 1000, that is 0.064.
    EXPECT_FLOAT_EQ(rec.rateValue, 2 * 32 / 1000.0f);
    std::uint8_t first, second;
    amlib::gaming::LoadDpi(rec, 2, first, second);  // level 2 at 7 and 8
    EXPECT_EQ(first, config[7]);
    EXPECT_EQ(second, config[8]);
    Reset();

    // The G4 table's first four bytes are zero and the level pairs start at offset 4. Level 0 sits
    // at 4 and 5, so level 3 reads offsets 10 and 11, values 40 and 41.
    auto g4 = std::make_shared<vdev::GamingG4Mouse>(vdev::GamingG4Mouse::Identity{30, 2, 3, 1, 2, 2});
    const std::uint8_t dpi[] = {0, 0, 0, 0, 10, 11, 20, 21, 30, 31, 40, 41};
    g4->eeprom.Put(0, dpi);
    rec = IdentifyOne(Place(g4, 0x1a2b, 0x0500, Instance(2)));
    // The current level is checked by its raw byte offset in the record, not through a named
    // field.
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(&rec)[amlib::gaming::kDpiLevelOffset], 2);
    amlib::gaming::LoadDpi(rec, 3, first, second);
    EXPECT_EQ(first, 40);
    EXPECT_EQ(second, 41);
    // The set-up mark is written once.
    EXPECT_EQ(g4->eeprom.Get(0xFFFE, 2), (std::vector<std::uint8_t>{0x12, 0x12}));
}

// Identification leaves the mark 0x12, 0x00 as it is, although it differs from the 0x12, 0x12
// written in the previous test.
TEST(Identification, G4MouseThatCarriesItsMarkIsNotWritten) {
    StartLibrary(0);
    auto g4 = std::make_shared<vdev::GamingG4Mouse>(vdev::GamingG4Mouse::Identity{30, 2, 3, 1, 2, 2});
    const std::uint8_t mark[] = {0x12, 0x00};
    g4->eeprom.Put(0xFFFE, mark);
    IdentifyOne(Place(g4, 0x1a2b, 0x0500, Instance(2)));
    // Byte 1 of every logged command is checked, so any staged EEPROM write would show up here.
    for (const auto& c : g4->Commands()) EXPECT_NE(c[1], 0x09) << "a staged write";
    EXPECT_EQ(g4->eeprom.Get(0xFFFE, 2), (std::vector<std::uint8_t>{0x12, 0x00}));
}

#if !defined(_WIN32)
// Built only off Windows, where the simulated Bluetooth list is available. The product string
// comes from the Bluetooth list entry, while the name and chip come from the device's code3 4 and
// detail 2. A rate of 1000 shows as 1.0.
TEST(Identification, BtDeviceTakesItsNameFromTheBluetoothList) {
    StartLibrary(0);
    sim::SetBluetoothDevices({{u"Presenter BT", u"BTHENUM\\DEV_605040302010", u"BTHENUM\\X&0&605040302010_C00"}});
    vdev::BtDevice::Identity id;
    id.code3 = 4;
    id.detail = 2;
    id.rate = 1000;
    const AM_ITEM_DEF rec = IdentifyOne(Place(std::make_shared<vdev::BtDevice>(id), 0x1a2b, 0x0600, Instance(1)));
    EXPECT_EQ(rec.type, 6u);
    EXPECT_EQ(NameOf(rec), u"BT model 4");
    EXPECT_EQ(amlib::FieldText(rec.chipName), u"Paw3212");
    EXPECT_FLOAT_EQ(rec.rateValue, 1.0f);
    EXPECT_EQ(ProductOf(rec), u"Presenter BT");
    EXPECT_EQ(rec.flags, 16u);
    EXPECT_NE(rec.ops.buttonMask, nullptr);
}
#endif

// code3 26 and detail 7 lie past the end of the name and chip tables, so both names are left
// empty.
TEST(Identification, IndexesOutsideTheTablesLeaveNamesEmpty) {
    StartLibrary(0);
    vdev::BtDevice::Identity id;
    id.code3 = 26;
    id.detail = 7;
    const AM_ITEM_DEF rec = IdentifyOne(Place(std::make_shared<vdev::BtDevice>(id), 0x1a2b, 0x0600, Instance(1)));
    EXPECT_EQ(NameOf(rec), u"");
    EXPECT_EQ(amlib::FieldText(rec.chipName), u"");
}

}  // namespace
