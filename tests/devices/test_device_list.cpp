// The device list and the logic list over the virtual bus, through the
// exported queries: unique ids, logic records, removal events, the generic
// versus family record of one physical device, path lookups.
#include <algorithm>
#include <set>

#include "devicelib/devices/container_ids.h"
#include "devicelib/devices/device_list.h"
#include "devicelib/devices/identification.h"
#include "tests/devices/device_fixture.h"

using namespace devtest;

namespace {

// Separate stubs let the tests tell, by function pointer, which operation a logic record carries;
// the Tx variants stand for the transmitter entries.
int AMLIB_CALL OpRemoveTx(unsigned int) { return 1; }
int AMLIB_CALL OpFirmwareFile(unsigned int, const am_wchar*, int, int) { return 1; }
int AMLIB_CALL OpTxFirmwareFile(unsigned int, const am_wchar*, int, int) { return 2; }
int AMLIB_CALL OpRefresh(unsigned int) { return 1; }
int AMLIB_CALL OpButtonMask(unsigned int, unsigned int, int, unsigned int, int) { return 1; }
int AMLIB_CALL OpTxButtonMask(unsigned int, unsigned int, int, unsigned int, int) { return 2; }
int AMLIB_CALL OpPairing(AM_HANDLE, unsigned char, int) { return 1; }

// The container id is given apart from the instance, so two interfaces can share one.
vdev::PhysicalDevice Mouse(std::uint16_t pid, const char16_t* instance, const char16_t* container) {
    vdev::PhysicalDevice d;
    d.productId = pid;
    d.instance = instance;
    d.containerId = container;
    return d;
}

// A receiver as a family detector fills it: buffers it owns and a full set
// of receiver and transmitter operations.
AM_ITEM_DEF ReceiverWithSlots13(const std::u16string& path) {
    // FamilyRecord gives type 14 and the name "Receiver". The buffers and operations go into the
    // list with the record on InsertDevice.
    AM_ITEM_DEF rec = FamilyRecord(14, path);
    rec.code3 = 0x10;
    // Slots 1 and 3 are in use and slot 2 is not, so the logic ids become 11 and 13 with no 12.
    // Slot 1's model 0x21, byte 5 (0x51) and byte 6 (0x61) reappear as tx1's code3, extraCode and
    // slotInfo.
    UseSlot(rec, 1, 0x21, 0x51, 0x61);
    UseSlot(rec, 3, 0x23, 0x53, 0x63);
    rec.bufferA = new unsigned char[16384]();
    rec.bufferB = new unsigned char[16384]();
    rec.scratch = new unsigned char[256]();
    rec.ops.pairing = OpPairing;
    rec.ops.removeTx = OpRemoveTx;
    rec.ops.firmwareFile = OpFirmwareFile;
    rec.ops.txFirmwareFile = OpTxFirmwareFile;
    rec.ops.refresh = OpRefresh;
    rec.ops.buttonMask = OpButtonMask;
    rec.ops.txButtonMask = OpTxButtonMask;
    return rec;
}

// Detection order is not fixed, so id lists are compared sorted.
std::vector<std::uint32_t> Sorted(std::vector<std::uint32_t> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// Mode 0 runs no pass, so the list stays empty. An index past the end, an unused id, an unlisted
// path and a null path each answer an all-zero record.
TEST(DeviceList, EmptyListAnswersCountZeroAndAllZeroRecords) {
    StartLibrary(0);
    EXPECT_EQ(AM_GetDeviceCount(), 0);
    EXPECT_EQ(AM_GetDeviceLogicCount(), 0);
    EXPECT_TRUE(AllZero(AM_GetDeviceInfoByIndex(0)));
    EXPECT_TRUE(AllZero(AM_GetDeviceLogicInfoByIndex(0)));
    EXPECT_TRUE(AllZero(AM_GetDeviceInfoByUinqueID(10)));
    EXPECT_TRUE(AllZero(AM_GetDeviceLogicInfoByUinqueID(10)));
    const std::u16string path = vdev::HidPath(0x1a2b, 1, u"7&1a2b3c4d", 1);
    EXPECT_TRUE(AllZero(AM_GetDeviceInfoByPath(reinterpret_cast<const am_wchar*>(path.c_str()))));
    EXPECT_TRUE(AllZero(AM_GetDeviceInfoByPath(nullptr)));
}

TEST(DeviceList, FirstThreeDevicesGetIds10To30WithOneLogicRecordEach) {
    vdev::Bus().Add(vdev::MouseCollection(Mouse(1, u"7&aaaa", u"{c1}"), 1));
    vdev::Bus().Add(vdev::MouseCollection(Mouse(2, u"7&bbbb", u"{c2}"), 1));
    vdev::Bus().Add(vdev::MouseCollection(Mouse(3, u"7&cccc", u"{c3}"), 1));
    // The first pass lists all three mice. Device ids step by ten from 10, and each generic mouse
    // gets one logic record with the same id.
    StartLibrary();
    EXPECT_EQ(ts::EventsOfKind(AM_EVENT_ENUMERATED).front().count, 3);
    EXPECT_EQ(Sorted(DeviceIds()), (std::vector<std::uint32_t>{10, 20, 30}));
    EXPECT_EQ(Sorted(LogicIds()), (std::vector<std::uint32_t>{10, 20, 30}));
    for (const ts::RecordedEvent& e : ts::EventsOfKind(AM_EVENT_DEVICE_ADDED)) {
        // Every generic mouse record here has type 254, the name "Mouse" and the product string
        // "Virtual Mouse".
        EXPECT_EQ(e.item.type, 254u);
        EXPECT_EQ(NameOf(e.item), u"Mouse");
        EXPECT_EQ(ProductOf(e.item), u"Virtual Mouse");
        EXPECT_EQ(AM_GetDeviceInfoByUinqueID(e.item.uniqueId).productId, e.item.productId);
    }
    EXPECT_EQ(ts::CountOfKind(AM_EVENT_LOGIC_ADDED), 3);
    EXPECT_EQ(vdev::Bus().OpenHandles(), 0);  // every detector closed what it opened
}

TEST(DeviceList, ReceiverSlotsBecomeLogicRecordsWithTransmitterEntries) {
    StartLibrary(0);
    AM_ITEM_DEF rec = ReceiverWithSlots13(vdev::HidPath(0x1a2b, 0x10, u"7&dddd", 2));
    // The receiver takes the first device id, 10. Its own logic record also gets 10, and each used
    // slot s adds one with id 10 + s.
    ASSERT_EQ(amlib::InsertDevice(rec), 10u);
    EXPECT_EQ(LogicIds(), (std::vector<std::uint32_t>{10, 11, 13}));

    const AM_ITEM_DEF device = AM_GetDeviceInfoByUinqueID(10);
    const AM_ITEM_DEF self = AM_GetDeviceLogicInfoByUinqueID(10);
    const AM_ITEM_DEF tx1 = AM_GetDeviceInfoByUinqueID(11);  // no device has id 11: the logic record
    const AM_ITEM_DEF tx3 = AM_GetDeviceLogicInfoByIndex(2);
    EXPECT_EQ(device.txIndex, 0);
    EXPECT_EQ(self.txIndex, 0);
    EXPECT_EQ(self.ops.pairing, OpPairing);
    EXPECT_EQ(self.bufferA, device.bufferA);  // shared, not owned
    ASSERT_EQ(tx1.uniqueId, 11u);
    EXPECT_EQ(tx1.txIndex, 1);
    EXPECT_EQ(tx1.code3, 0x21);
    EXPECT_EQ(tx1.extraCode, 0x51);
    EXPECT_EQ(tx1.slotInfo, 0x61u);
    EXPECT_EQ(tx3.uniqueId, 13u);
    EXPECT_EQ(tx3.code3, 0x23);
    // Transmitter entries take the device entries' places; receiver-only ones go.
    EXPECT_EQ(tx1.ops.firmwareFile, OpTxFirmwareFile);
    EXPECT_EQ(tx1.ops.buttonMask, OpTxButtonMask);
    EXPECT_EQ(tx1.ops.removeTx, OpRemoveTx);
    EXPECT_EQ(tx1.ops.pairing, nullptr);
    EXPECT_EQ(tx1.ops.refresh, nullptr);
    // Each transmitter has buffers of its own and shares the device's scratch.
    EXPECT_NE(tx1.bufferA, nullptr);
    EXPECT_NE(tx1.bufferA, device.bufferA);
    EXPECT_NE(tx1.bufferA, tx3.bufferA);
    EXPECT_EQ(tx1.scratch, device.scratch);
    // Slot 2 is unused, so no record has id 12.
    EXPECT_TRUE(AllZero(AM_GetDeviceInfoByUinqueID(12)));

    const auto events = ts::Events();
    // One device-added event comes first, then one logic-added event per logic record in list
    // order, named "Receiver" and then "TX" with the slot number.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].type, AM_EVENT_DEVICE_ADDED);
    EXPECT_EQ(events[0].item.uniqueId, 10u);
    const char16_t* names[] = {u"Receiver", u"TX1", u"TX3"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(events[i + 1].type, AM_EVENT_LOGIC_ADDED);
        EXPECT_EQ(NameOf(events[i + 1].item), names[i]);
    }
}

// Ids are never handed out again: the second pass lists the same two mice under 30 and 40, and the
// logic records follow.
TEST(DeviceList, EnumeratingTwiceGivesNewIds) {
    vdev::Bus().Add(vdev::MouseCollection(Mouse(1, u"7&aaaa", u"{c1}"), 1));
    vdev::Bus().Add(vdev::MouseCollection(Mouse(2, u"7&bbbb", u"{c2}"), 1));
    StartLibrary();
    EXPECT_EQ(Sorted(DeviceIds()), (std::vector<std::uint32_t>{10, 20}));
    EXPECT_EQ(EnumerateAndWait(), 2);
    EXPECT_EQ(Sorted(DeviceIds()), (std::vector<std::uint32_t>{30, 40}));
    EXPECT_EQ(Sorted(LogicIds()), (std::vector<std::uint32_t>{30, 40}));
}

TEST(DeviceList, RemovingAReceiverRaisesKind2OnceThenKind3PerLogicRecordInListOrder) {
    StartLibrary();
    const vdev::PhysicalDevice dev = Mouse(0x10, u"7&dddd", u"{c4}");
    vdev::Bus().Add(vdev::VendorCollection(dev, 2));
    // The record's path is the vendor collection's path, so unplugging that collection removes the
    // inserted receiver.
    AM_ITEM_DEF rec = ReceiverWithSlots13(dev.PathOf(2));
    ASSERT_EQ(amlib::InsertDevice(rec), 10u);
    ts::ClearEvents();

    ASSERT_TRUE(vdev::Bus().Unplug(dev.PathOf(2)));
    // Events are read right after Unplug returns, without waiting, so the removal must be handled
    // within that call.
    const auto events = ts::Events();
    ASSERT_EQ(events.size(), 4u);
    const int kinds[] = {AM_EVENT_DEVICE_REMOVED, AM_EVENT_LOGIC_REMOVED, AM_EVENT_LOGIC_REMOVED,
                         AM_EVENT_LOGIC_REMOVED};
    // The device's removal comes first, then its logic records 10, 11 and 13 in list order.
    const std::uint32_t ids[] = {10, 10, 11, 13};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(events[i].type, kinds[i]);
        EXPECT_EQ(events[i].item.uniqueId, ids[i]);
    }
    EXPECT_EQ(AM_GetDeviceCount(), 0);
    EXPECT_EQ(AM_GetDeviceLogicCount(), 0);

    // An interface that nothing listed leaves without a trace.
    const vdev::PhysicalDevice other = Mouse(0x11, u"7&eeee", u"{c5}");
    vdev::Bus().Plug(vdev::VendorCollection(other, 1));
    // Events are cleared after the plug, so only the unplug's events are checked.
    ts::ClearEvents();
    ASSERT_TRUE(vdev::Bus().Unplug(other.PathOf(1)));
    EXPECT_TRUE(ts::Events().empty());
}

// The removal notice and the list may spell one interface path in different
// cases; Windows means the same interface, and so does the list. A second
// record under the same path in another case is the same interface too.
TEST(DeviceList, APathInAnotherCaseIsTheSameInterface) {
    StartLibrary();
    const vdev::PhysicalDevice dev = Mouse(0x12, u"7&abab", u"{c8}");
    const std::u16string upper = vdev::RawInputStyle(dev.PathOf(2));
    vdev::Bus().Add(vdev::VendorCollection(dev, 2));
    AM_ITEM_DEF first = FamilyRecord(14, upper);
    ASSERT_EQ(amlib::InsertDevice(first), 10u);
    // The same path in lower case must find the existing record and add no second one.
    AM_ITEM_DEF again = FamilyRecord(14, amlib::ToLower(upper));
    amlib::InsertDevice(again);
    EXPECT_EQ(AM_GetDeviceCount(), 1) << "listed twice";
    ts::ClearEvents();

    ASSERT_TRUE(vdev::Bus().Unplug(dev.PathOf(2)));  // the notice names it in lower case
    EXPECT_EQ(ts::CountOfKind(AM_EVENT_DEVICE_REMOVED), 1);
    // There is only one logic record, since the second insert added none.
    EXPECT_EQ(ts::CountOfKind(AM_EVENT_LOGIC_REMOVED), 1);
    EXPECT_EQ(AM_GetDeviceCount(), 0);
    EXPECT_EQ(AM_GetDeviceLogicCount(), 0);
}

TEST(DeviceList, PluggedMouseIsListedAndUnpluggedMouseLeaves) {
    StartLibrary();
    const vdev::PhysicalDevice dev = Mouse(5, u"7&ffff", u"{c6}");
    vdev::Bus().Plug(vdev::MouseCollection(dev, 1));
    // Arrival is handled on another thread, so the test waits for the logic-added event before
    // reading the list. The listed path is the bus path in lower case.
    ASSERT_TRUE(ts::WaitForKindCount(AM_EVENT_LOGIC_ADDED, 1, kWaitMs));
    EXPECT_EQ(PathOf(AM_GetDeviceInfoByIndex(0)), amlib::ToLower(dev.PathOf(1)));
    ASSERT_TRUE(vdev::Bus().Unplug(dev.PathOf(1)));
    EXPECT_EQ(ts::CountOfKind(AM_EVENT_DEVICE_REMOVED), 1);
    EXPECT_EQ(ts::CountOfKind(AM_EVENT_LOGIC_REMOVED), 1);
    EXPECT_EQ(AM_GetDeviceCount(), 0);
}

// A receiver whose mouse interface and vendor interface have instance ids of
// their own: only the container id ties them together.
struct TwoInterfaces {
    // The same container {c7}, with different instances and interface numbers 0 and 1.
    vdev::PhysicalDevice mouse = Mouse(0x20, u"7&aaaa", u"{c7}");
    vdev::PhysicalDevice vendor = Mouse(0x20, u"8&bbbb", u"{c7}");
    TwoInterfaces() {
        mouse.interfaceNumber = 0;
        vendor.interfaceNumber = 1;
    }
};

TEST(DeviceList, GenericAndFamilyRecordOfOneDeviceEndAsTheFamilyRecordInEitherOrder) {
    StartLibrary(0);
    for (bool genericFirst : {true, false}) {
        SCOPED_TRACE(genericFirst ? "generic identified first" : "generic identified second");
        // Each round clears the lists and the bus so that the other order leaves nothing behind.
        amlib::ClearLists();
        const TwoInterfaces dev;
        vdev::Bus().RemoveAll();
        vdev::Bus().Add(vdev::MouseCollection(dev.mouse, 1));
        vdev::Bus().Add(vdev::VendorCollection(dev.vendor, 2));
        // Both paths' container ids are recorded so the library can tie the mouse interface to the
        // vendor interface.
        amlib::RecordContainerId(dev.mouse.PathOf(1));
        amlib::RecordContainerId(dev.vendor.PathOf(2));
        ts::ClearEvents();

        AM_ITEM_DEF family = FamilyRecord(7, dev.vendor.PathOf(2));
        if (genericFirst) {
            // Generic first: the mouse collection is listed as a generic record, which the family
            // insert must replace.
            ASSERT_TRUE(amlib::IdentifyPath(dev.mouse.PathOf(1)));
        }
        amlib::InsertDevice(family);
        if (!genericFirst) {
            // Family first: identifying the mouse interface lists nothing, since the family record
            // already covers its container.
            EXPECT_FALSE(amlib::IdentifyPath(dev.mouse.PathOf(1)));
        }

        ASSERT_EQ(AM_GetDeviceCount(), 1);
        EXPECT_EQ(AM_GetDeviceInfoByIndex(0).type, 7u);
        ASSERT_EQ(AM_GetDeviceLogicCount(), 1);
        EXPECT_EQ(AM_GetDeviceLogicInfoByIndex(0).type, 7u);
        std::vector<int> kinds;
        for (const ts::RecordedEvent& e : ts::Events()) kinds.push_back(e.type);
        // Generic first gives the generic record's device-added and logic-added events, then its
        // removal (kinds 2 and 3, as in the removal test), then the family record's pair. Family
        // first gives only that pair.
        const std::vector<int> expected = genericFirst ? std::vector<int>{0, 1, 2, 3, 0, 1} : std::vector<int>{0, 1};
        EXPECT_EQ(kinds, expected);
    }
}

TEST(DeviceList, PathLookupFindsTheDeviceByCollectionKeyOrContainerId) {
    const TwoInterfaces a;
    const vdev::PhysicalDevice b = Mouse(0x30, u"7&9999", u"{c8}");
    vdev::Bus().Add(vdev::MouseCollection(a.mouse, 1));
    vdev::Bus().Add(vdev::VendorCollection(a.vendor, 2));
    vdev::Bus().Add(vdev::MouseCollection(b, 1));
    StartLibrary();
    // Three collections give two records: a's vendor collection adds none of its own.
    ASSERT_EQ(AM_GetDeviceCount(), 2);
    const std::uint32_t idA = AM_GetDeviceInfoByPath(reinterpret_cast<const am_wchar*>(
                                                         amlib::ToLower(a.mouse.PathOf(1)).c_str()))
                                  .uniqueId;
    ASSERT_NE(idA, 0u);

    std::u16string vendorOtherGuid = a.vendor.PathOf(2);
    // Everything from the first brace on is replaced by another class GUID, so only the part
    // before the brace still matches.
    vendorOtherGuid.replace(vendorOtherGuid.find(u'{'), std::u16string::npos, u"{00000000-0000-0000-0000-000000000000}");
    const struct {
        const char* what;
        std::u16string path;
        bool found;
    } cases[] = {
        {"its own path", a.mouse.PathOf(1), true},
        {"its raw-input name", vdev::RawInputStyle(a.mouse.PathOf(1)), true},
        {"another collection of the same interface", a.mouse.PathOf(3), true},
        {"raw-input name of its vendor interface (container id)", vdev::RawInputStyle(a.vendor.PathOf(2)), true},
        {"its vendor interface under another class (part before the brace)", vendorOtherGuid, true},
        {"an unknown device", vdev::HidPath(0x9999, 0x9999, u"9&zzzz", 1), false},
        {"19 characters", u"\\\\?\\hid#vid_1a2b&pid", false},
    };
    // A lookup matches by the listed path, by the key shared by an interface's collections, or
    // through the container id. A found record must be a's; anything else answers all-zero.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const AM_ITEM_DEF rec = AM_GetDeviceInfoByPath(reinterpret_cast<const am_wchar*>(c.path.c_str()));
        if (c.found)
            EXPECT_EQ(rec.uniqueId, idA);
        else
            EXPECT_TRUE(AllZero(rec));
    }
}

// An EEPROM access that copied a record before it left the lists keeps its
// buffers readable until it ends; with no access running they go at once.
TEST(DeviceBuffers, ARemovedRecordsBuffersOutliveTheAccessThatCopiedIt) {
    // A transmitter logic record (txIndex 3) with 16-byte buffers of its own.
    auto transmitter = [] {
        AM_ITEM_DEF rec;
        std::memset(&rec, 0, sizeof rec);
        rec.txIndex = 3;
        rec.bufferA = new unsigned char[16]();
        rec.bufferB = new unsigned char[16]();
        return rec;
    };
    AM_ITEM_DEF gone = transmitter();
    {
        // While a BufferUse lives, freed logic buffers are retired, not deleted; both buffers
        // count, giving 2. FreeLogicBuffers also nulls the pointers in the record it is given.
        const amlib::BufferUse use;
        const AM_ITEM_DEF copy = gone;
        amlib::FreeLogicBuffers(gone);
        EXPECT_EQ(gone.bufferA, nullptr);
        EXPECT_EQ(amlib::RetiredBuffersForTests(), 2);
        copy.bufferA[15] = 1;  // still the access's to use
        EXPECT_EQ(copy.bufferB[0], 0);
    }
    // Leaving the scope ends the access, and the retired buffers go.
    EXPECT_EQ(amlib::RetiredBuffersForTests(), 0);
    AM_ITEM_DEF idle = transmitter();
    // With no BufferUse alive, the buffers are freed at once and nothing is retired.
    amlib::FreeLogicBuffers(idle);
    EXPECT_EQ(amlib::RetiredBuffersForTests(), 0);
}

}  // namespace
