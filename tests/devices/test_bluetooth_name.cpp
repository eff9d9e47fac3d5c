// The Bluetooth name of a mouse without a product string, over the
// simulated Bluetooth device list.
#include "devicelib/devices/bluetooth_name.h"
#include "devicelib/devices/identification.h"
#include "platform/sim/sim_bluetooth.h"
#include "tests/devices/device_fixture.h"

using namespace devtest;

namespace {

// A Bluetooth LE HID path carries the radio address before "&col".
const std::u16string kBtPath =
    u"\\\\?\\hid#{00001812-0000-1000-8000-00805f9b34fb}&dev&vid_046d&pid_b023&rev_0006&d1f3bb0e7b29&col01#"
    u"9&2f1c1a0b&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}";

// The address is the twelve characters before "&col", found in any case ("&Col01" counts), and
// read as six two-character hex bytes in path order. Without "&col", or with fewer than twelve
// characters before it, the call returns false.
TEST(BluetoothName, AddressComesFromTheTwelveCharactersBeforeCol) {
    const struct {
        const char* what;
        std::u16string path;
        bool has;
        amlib::BluetoothAddress address;
    } cases[] = {
        {"address digits", u"\\\\?\\hid#x_00a0c9d1e2f3&Col01#y", true, {0x00, 0xa0, 0xc9, 0xd1, 0xe2, 0xf3}},
        {"not hex: read as %x reads it", u"hid#zz1gg10000zzab&col01", true, {1, 0, 0, 0, 0, 0xab}},
        {"no &col", u"\\\\?\\hid#x_00a0c9d1e2f3#y", false, {}},
        {"fewer than twelve characters before it", u"a1b2c3&col01", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        amlib::BluetoothAddress a{};
        // Each pair keeps only its leading hex digits: of "1gg10000zzab", "1g" gives 1, "g1" and
        // "zz" give 0, "00" gives 0 and "ab" gives 0xab.
        ASSERT_EQ(amlib::BluetoothAddressFromPath(c.path, a), c.has);
        if (c.has) {
            EXPECT_EQ(a, c.address);
        }
    }
}

// The text form is twelve lower-case hex digits, in byte order or reversed. A listed device
// matches when either form appears, in any case, in its hardware id or its instance id.
TEST(BluetoothName, DeviceMatchesByHardwareOrInstanceIdInEitherByteOrder) {
    const amlib::BluetoothAddress a = {0x00, 0xa0, 0xc9, 0xd1, 0xe2, 0xf3};
    EXPECT_EQ(amlib::BluetoothAddressText(a, false), u"00a0c9d1e2f3");
    EXPECT_EQ(amlib::BluetoothAddressText(a, true), u"f3e2d1c9a000");
    const struct {
        const char* what;
        plat::BluetoothDevice device;
        bool found;
    } cases[] = {
        {"instance id, upper case", {u"Pen", u"BTHENUM\\x", u"BTHENUM\\{1124}_LOCALMFG&0002\\7&1&0&00A0C9D1E2F3_C0"}, true},
        {"hardware id, reversed", {u"Pen", u"BTHENUM\\Dev_f3e2d1c9a000", u"x"}, true},
        {"another address", {u"Pen", u"BTHENUM\\Dev_112233445566", u"7&1&0&112233445566_C0"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The non-matching "Other" entry comes first, so the search must go on past it. When
        // nothing matches, the name stays empty.
        sim::SetBluetoothDevices({{u"Other", u"BTHENUM\\Dev_aaaaaaaaaaaa", u""}, c.device});
        std::u16string name;
        EXPECT_EQ(amlib::BluetoothFriendlyName(a, name), c.found);
        EXPECT_EQ(name, c.found ? u"Pen" : u"");
    }
}

// Mode 0 runs no pass, so only IdentifyPath lists the mouse. Its path carries d1f3bb0e7b29 before
// &col01, which the "Travel Mouse" entry holds in upper case in its instance id; the keyboard's
// address differs.
TEST(BluetoothName, AMouseWithoutProductStringTakesItsPairedName) {
    StartLibrary(0);
    sim::SetBluetoothDevices({{u"Keyboard", u"BTHLE\\Dev_112233445566", u""},
                              {u"Travel Mouse", u"BTHLE\\GENERIC", u"BTHLE\\DEV_D1F3BB0E7B29\\7&1&0"}});
    vdev::InterfaceSpec spec = vdev::MouseCollection(vdev::PhysicalDevice{}, 1, std::nullopt);
    spec.path = kBtPath;
    vdev::Bus().Add(spec);
    ASSERT_TRUE(amlib::IdentifyPath(kBtPath));
    EXPECT_EQ(ProductOf(AM_GetDeviceInfoByIndex(0)), u"Travel Mouse");
}

}  // namespace
