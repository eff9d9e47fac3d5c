// Insert device: duplicates, buffer ownership, the button masks sent at
// insertion from the merged trigger bindings.
#include <mutex>
#include <tuple>

#include "devicelib/devices/container_ids.h"
#include "devicelib/devices/device_list.h"
#include "devicelib/devices/trigger_bindings.h"
#include "tests/devices/device_fixture.h"

using namespace devtest;

namespace {

using MaskCall = std::tuple<unsigned, unsigned, int>;  // unique id, mask, model code
// Guards g_calls, which the button-mask operation appends to and MaskCalls copies.
std::mutex g_m;
std::vector<MaskCall> g_calls;

// The receiver record's button-mask operation. It requires b and c to be zero, as insertion sends
// them, logs the unique id, mask and model, and answers 1.
int AMLIB_CALL RecordMask(unsigned int id, unsigned int mask, int b, unsigned int c, int model) {
    EXPECT_EQ(b, 0);
    EXPECT_EQ(c, 0u);
    std::lock_guard<std::mutex> lock(g_m);
    g_calls.emplace_back(id, mask, model);
    return 1;
}

std::vector<MaskCall> MaskCalls() {
    std::lock_guard<std::mutex> lock(g_m);
    return g_calls;
}

constexpr std::uint32_t kVid = 0x1a2b, kPid = 0x0040;

// A type-14 record on collection 2 with model 0x10 and transmitters in slots 1 and 3 (models 0x21
// and 0x23). It gets unique id 10 when inserted into an empty list.
AM_ITEM_DEF Receiver(const char16_t* instance) {
    AM_ITEM_DEF rec = FamilyRecord(14, vdev::HidPath(kVid, kPid, instance, 2));
    rec.vendorId = kVid;
    rec.productId = kPid;
    rec.code3 = 0x10;
    UseSlot(rec, 1, 0x21);
    UseSlot(rec, 3, 0x23);
    rec.ops.buttonMask = RecordMask;
    return rec;
}

amlib::TriggerBinding Binding(std::uint32_t mask, std::uint32_t mouseMask, std::uint16_t code3,
                              std::uint32_t vid = kVid) {
    amlib::TriggerBinding b;
    b.buttonMask = mask;
    b.mouseButtonMask = mouseMask;
    b.model.code3 = code3;
    b.model.vendorId = vid;
    b.model.productId = kPid;
    return b;
}

// The duplicate returns 0, and the counts stay at one device with three logic records: the
// receiver and its two transmitters.
TEST(Insert, ADuplicateIsNotListedRaisesNothingAndLosesItsBuffers) {
    StartLibrary(0);
    AM_ITEM_DEF first = Receiver(u"7&aaaa");
    ASSERT_EQ(amlib::InsertDevice(first), 10u);
    // Events from the first insertion are dropped, so only the duplicate's events are checked.
    ts::ClearEvents();

    AM_ITEM_DEF again = Receiver(u"7&aaaa");
    again.bufferA = new unsigned char[16384]();
    again.scratch = new unsigned char[256]();
    EXPECT_EQ(amlib::InsertDevice(again), 0u);  // the id it carried
    EXPECT_EQ(again.bufferA, nullptr);           // freed by the list, once
    EXPECT_EQ(again.scratch, nullptr);
    EXPECT_EQ(AM_GetDeviceCount(), 1);
    EXPECT_EQ(AM_GetDeviceLogicCount(), 3);
    EXPECT_TRUE(ts::Events().empty());
}

// Both paths share container {c1}, so a generic record for the other interface counts as the
// type-7 device already listed. It returns 0, and only one added event is raised.
TEST(Insert, AGenericRecordOfAListedFamilyDeviceIsADuplicate) {
    StartLibrary(0);
    amlib::SetContainerId(vdev::HidPath(kVid, kPid, u"8&bbbb", 2), u"{c1}");
    amlib::SetContainerId(vdev::HidPath(kVid, kPid, u"7&aaaa", 1, 0), u"{c1}");
    AM_ITEM_DEF family = FamilyRecord(7, vdev::HidPath(kVid, kPid, u"8&bbbb", 2));
    ASSERT_EQ(amlib::InsertDevice(family), 10u);
    AM_ITEM_DEF generic = FamilyRecord(254, vdev::HidPath(kVid, kPid, u"7&aaaa", 1, 0));
    EXPECT_EQ(amlib::InsertDevice(generic), 0u);
    EXPECT_EQ(AM_GetDeviceCount(), 1);
    EXPECT_EQ(ts::CountOfKind(AM_EVENT_DEVICE_ADDED), 1);
}

// Bindings for model 0x10 merge to 0x01 | 0x06 = 0x07, and the 0x9999 vendor does not match. The
// 0x21 binding has no device buttons, so no call is made for slot 1. The mouse mask ORs 0x08 and
// 0x10 into 0x18, including the binding left out of the device masks.
TEST(Insert, MergedBindingsSetTheMasksOfTheDeviceAndItsTransmitters) {
    StartLibrary(0);
    {
        amlib::TriggerTable& t = amlib::Triggers();
        std::lock_guard<std::mutex> lock(t.lock);
        t.bindings = {
            Binding(0x01, 0, 0x10), Binding(0x06, 0, 0x10),  // one model: masks OR-ed
            Binding(0x80, 0, 0x10, 0x9999),                  // another vendor: no match
            Binding(0, 0x08, 0x21),                          // no device buttons: left out
            Binding(0x40, 0x10, 0x23),
        };
    }
    AM_ITEM_DEF rec = Receiver(u"7&aaaa");
    ASSERT_EQ(amlib::InsertDevice(rec), 10u);
    EXPECT_EQ(MaskCalls(), (std::vector<MaskCall>{{10, 0x07, 0x10}, {10, 0x40, 0x23}}));
    EXPECT_EQ(amlib::Triggers().mouseButtonMask.load(), 0x18u);
}

// A filter list alone sends mask 0, only for the receiver's own model 0x10 and none for its
// transmitters.
TEST(Insert, WithoutBindingsAFilterListClearsTheMask) {
    std::vector<AM_FILTER_DEF> filters = {FilterEntry(14)};
    StartLibrary(0, filters);
    AM_ITEM_DEF rec = Receiver(u"7&aaaa");
    ASSERT_EQ(amlib::InsertDevice(rec), 10u);
    EXPECT_EQ(MaskCalls(), (std::vector<MaskCall>{{10, 0, 0x10}}));
}

TEST(Insert, WithoutBindingsOrFiltersNoMaskIsSent) {
    StartLibrary(0);
    AM_ITEM_DEF rec = Receiver(u"7&aaaa");
    ASSERT_EQ(amlib::InsertDevice(rec), 10u);
    EXPECT_TRUE(MaskCalls().empty());
}

// The mode flag suppresses the mask that the same filter list sends in the previous test.
TEST(Insert, ModeBit4SendsNoMask) {
    std::vector<AM_FILTER_DEF> filters = {FilterEntry(14)};
    StartLibrary(0, filters);
    amlib::State().windowThreadMode.store(amlib::kModeNoButtonMaskAtInsert);
    AM_ITEM_DEF rec = Receiver(u"7&aaaa");
    ASSERT_EQ(amlib::InsertDevice(rec), 10u);
    EXPECT_TRUE(MaskCalls().empty());
}

}  // namespace
