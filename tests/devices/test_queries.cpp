// AM_RefreshInfo, AM_RemoveTx and the unique-id lookups.
#include <atomic>
#include <mutex>

#include "devicelib/devices/device_list.h"
#include "tests/devices/device_fixture.h"

using namespace devtest;

namespace {

std::atomic<int> g_refreshCalls{0};
std::atomic<unsigned> g_lastRemoveTx{0};

// Reads the "device" and stores a new version in its list entry, as a
// family's refresh does.
int AMLIB_CALL Refresh(unsigned int id) {
    g_refreshCalls.fetch_add(1);
    std::lock_guard<std::mutex> lock(amlib::Lists().lock);
    if (AM_ITEM_DEF* rec = amlib::FindDeviceByUniqueIdLocked(id)) rec->version = 0x123456;
    return 1;
}

int AMLIB_CALL RemoveTx(unsigned int id) {
    g_lastRemoveTx.store(id);
    return 1;
}

AM_ITEM_DEF Record(const char16_t* instance, bool withOps, std::uint32_t flags = 0) {
    AM_ITEM_DEF rec = FamilyRecord(14, vdev::HidPath(0x1a2b, 0x40, instance, 2));
    rec.flags = flags;
    UseSlot(rec, 1, 0x21);
    if (withOps) {
        rec.ops.refresh = Refresh;
        rec.ops.removeTx = RemoveTx;
    }
    return rec;
}

TEST(Queries, RefreshInfoRefreshesDevicesWithARefreshOperationOutsideAnUpgrade) {
    StartLibrary(0);
    AM_ITEM_DEF a = Record(u"7&aaaa", true), upgrading = Record(u"7&bbbb", true, 1), none = Record(u"7&cccc", false);
    ASSERT_EQ(amlib::InsertDevice(a), 10u);
    ASSERT_EQ(amlib::InsertDevice(upgrading), 20u);
    ASSERT_EQ(amlib::InsertDevice(none), 30u);
    ts::ClearEvents();

    AM_RefreshInfo();
    ASSERT_TRUE(ts::WaitForKindCount(AM_EVENT_LOGIC_CHANGED, 1, kWaitMs));
    ts::PumpFor(100);  // a wrongly started second refresh would show by now
    EXPECT_EQ(g_refreshCalls.load(), 1);
    const auto events = ts::Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, AM_EVENT_DEVICE_CHANGED);
    EXPECT_EQ(events[1].type, AM_EVENT_LOGIC_CHANGED);
    for (const auto& e : events) {
        EXPECT_EQ(e.item.uniqueId, 10u);
        EXPECT_EQ(e.item.version, 0x123456u);
    }
    EXPECT_EQ(AM_GetDeviceLogicInfoByUinqueID(10).version, 0x123456u);  // the logic record followed
    EXPECT_EQ(AM_GetDeviceLogicInfoByUinqueID(11).version, 0u);         // a transmitter's did not
}

TEST(Queries, RemoveTxCallsTheOperationOfTheDeviceOrLogicRecord) {
    StartLibrary(0);
    AM_ITEM_DEF a = Record(u"7&aaaa", true), none = Record(u"7&cccc", false);
    ASSERT_EQ(amlib::InsertDevice(a), 10u);
    ASSERT_EQ(amlib::InsertDevice(none), 20u);
    const struct {
        unsigned id;
        int result;
    } cases[] = {{10, 1}, {11, 1}, {20, 0}, {21, 0}, {99, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        g_lastRemoveTx.store(0);
        EXPECT_EQ(AM_RemoveTx(c.id), c.result);
        EXPECT_EQ(g_lastRemoveTx.load(), c.result ? c.id : 0u);
    }
}

// The device's own id finds its device record; a transmitter's id, which no
// device record has, finds the transmitter's logic record.
TEST(Queries, UniqueIdLookupsFindTheDeviceElseTheLogicRecord) {
    StartLibrary(0);
    AM_ITEM_DEF a = Record(u"7&aaaa", true);
    ASSERT_EQ(amlib::InsertDevice(a), 10u);
    EXPECT_EQ(AM_GetDeviceInfoByUinqueID(10).uniqueId, 10u);
    EXPECT_EQ(AM_GetDeviceInfoByUinqueID(11).txIndex, 1);
    EXPECT_EQ(AM_GetDeviceLogicInfoByUinqueID(11).uniqueId, 11u);
}

}  // namespace
