// The raw-input dispatch: blocks that reach the library's message window are
// read within the 1000-byte bound, raise event 14 when asked, and reach the
// vendor report decoder; oversized and mismatched blocks are dropped.
#include <gtest/gtest.h>

#include <atomic>

#include "devicelib/core/raw_input.h"
#include "platform/sim/sim.h"
#include "platform/sim/sim_model.h"
#include "tests/core/report_fixture.h"

namespace {

using namespace reptest;

// The library with its message window, the recorder of the report tests as
// callback, and the devices listed once the first enumeration has ended.
class RawInputDispatch : public ReportTest {
protected:
    void SetUp() override {
        ReportTest::SetUp();
        amlib::State().callback.store(nullptr);
        AM_SetSimpleMode(3);
        ASSERT_EQ(AM_InitLib(OnEvent, nullptr, 0), 1);
        window_ = sim::WaitForRegisteredWindow(5000);
        ASSERT_NE(window_, 0u);
        for (int i = 0; i < 500 && !Seen(AM_EVENT_ENUMERATED); ++i) plat::SleepMs(10);
        ASSERT_TRUE(Seen(AM_EVENT_ENUMERATED));
        {
            std::lock_guard<std::mutex> lock(Capture().m);
            Capture().events.clear();
        }
        // Listed as enumeration spells the paths, named as raw input spells them.
        ListEveryFamily(amlib::ToLower);
        presenter_ = sim::AddRawInputDevice({plat::RawInputType::Hid, kPresenter, 0xFF18, 0x0001});
        receiver_ = sim::AddRawInputDevice({plat::RawInputType::Hid, kReceiver, 0xFF29, 0x0001});
    }
    void TearDown() override {
        AM_FreeLib();
        ReportTest::TearDown();
    }
    static bool Seen(int kind) {
        for (int k : Kinds())
            if (k == kind) return true;
        return false;
    }
    void Deliver(plat::RawDeviceHandle device, const std::vector<std::uint8_t>& report, std::uint32_t count = 1) {
        ASSERT_EQ(sim::PostRawHid(device, report, count), window_);
        ASSERT_TRUE(sim::WaitUntilIdle(window_));
    }

    plat::WindowHandle window_ = 0;
    plat::RawDeviceHandle presenter_ = 0, receiver_ = 0;
};

TEST_F(RawInputDispatch, VendorReportsUpdateTheRightDevice) {
    Deliver(presenter_, Checked(Bytes(8, {7, 0xFE, 0xFD, 0x12, 0x34})));
    EXPECT_EQ(amlib::FamilyWord(DeviceById(10), 44), 0x12u);
    EXPECT_EQ(amlib::FamilyWord(DeviceById(20), 44), 0u);
    Deliver(receiver_, Checked(Bytes(33, {0, 0xFD, 0x10, 0, 0, 0, 4, 0x56, 0x78})));
    EXPECT_EQ(amlib::FamilyWord(DeviceById(20), 52), 0x78u);
    EXPECT_EQ(Kinds(), (std::vector<int>{7, 7, 7})) << "presenter status twice, receiver status once";
    EXPECT_EQ(sim::LiveRawInputBlocks(), 0u);
}

TEST_F(RawInputDispatch, ThumbWheelReportsFeedTheAccumulator) {
    Deliver(receiver_, Checked(Bytes(33, {0, 0xFD, 0x2E, 0, 0, 0, 2, 0xFE})));
    Deliver(receiver_, Checked(Bytes(33, {0, 0xFD, 0x2E, 0, 0, 0, 2, 0xFF})));
    // The scroll worker may already be taking steps: it only moves toward 0.
    const int left = amlib::State().scrollAccumulator.load();
    EXPECT_LE(left, 0);
    EXPECT_GE(left, -3);
    EXPECT_TRUE(Kinds().empty());
}

TEST_F(RawInputDispatch, RawInputEventCarriesTheBlockAsRead) {
    AM_EnableRawInput(1);
    const auto report = Checked(Bytes(8, {7, 0x01}));
    Deliver(presenter_, report);
    const auto events = Events();
    ASSERT_EQ(Kinds(), (std::vector<int>{14, 8}));
    const auto& raw = events[0].raw;
    ASSERT_EQ(raw.size(), 24u + 8u);
    EXPECT_EQ(raw[0], 2) << "HID";
    EXPECT_TRUE(std::equal(report.begin(), report.end(), raw.begin() + 24));
    AM_EnableRawInput(0);
    Deliver(presenter_, report);
    EXPECT_EQ(Kinds(), (std::vector<int>{14, 8, 8}));
}

TEST_F(RawInputDispatch, BlocksOfTheBoundOrMoreAreDropped) {
    AM_EnableRawInput(1);
    // A presenter report followed by padding: 24 header bytes + n.
    auto report = [](std::size_t n) {
        auto r = Bytes(n, {7, 0x01});
        return r;
    };
    Deliver(presenter_, report(976));  // 1000 bytes: not read
    EXPECT_TRUE(Kinds().empty());
    Deliver(presenter_, report(975));  // 999 bytes: read, and no family takes it
    ASSERT_EQ(Kinds(), (std::vector<int>{14}));
    EXPECT_EQ(Events()[0].raw.size(), 999u);
    EXPECT_EQ(sim::LiveRawInputBlocks(), 0u);
}

TEST_F(RawInputDispatch, ABlockWithoutAWholeReportIsDropped) {
    // Two reports announced in nine bytes: the first (four bytes) is whole.
    Deliver(presenter_, Bytes(9, {0x12, 0x12}), 2);
    // No report at all.
    Deliver(presenter_, {}, 0);
    EXPECT_TRUE(Kinds().empty());

    // A block whose report size runs past its data never reaches a family.
    plat::RawInputBlock block;
    block.type = plat::RawInputType::Hid;
    block.device = presenter_;
    block.hidReportSize = 8;
    block.hidReportCount = 1;
    block.hidData = {7, 0xFE, 0xFD, 1, 2};
    amlib::DispatchRawBlock(block);
    EXPECT_TRUE(Kinds().empty());
    EXPECT_EQ(amlib::FamilyWord(DeviceById(10), 44), 0u);
}

TEST_F(RawInputDispatch, ADeviceWhoseNameCannotBeReadIsIgnored) {
    sim::RemoveRawInputDevice(presenter_);
    plat::RawInputBlock block;
    block.type = plat::RawInputType::Hid;
    block.device = presenter_;
    block.hidData = Checked(Bytes(8, {7, 0x01}));
    block.hidReportSize = 8;
    block.hidReportCount = 1;
    amlib::DispatchRawBlock(block);
    EXPECT_TRUE(Kinds().empty());
    EXPECT_TRUE(Triggers().empty());
}

}  // namespace

namespace {

std::atomic<std::uint32_t> g_refreshedId{0};
std::atomic<int> g_refreshes{0};
int AMLIB_CALL CountingRefresh(unsigned int uniqueId) {
    // What a family's refresh does: read the device, update its record.
    {
        std::lock_guard<std::mutex> lock(amlib::Lists().lock);
        if (AM_ITEM_DEF* rec = amlib::FindDeviceByUniqueIdLocked(uniqueId)) rec->version = 0x010203;
    }
    g_refreshedId.store(uniqueId);
    g_refreshes.fetch_add(1);
    return 1;
}

bool WaitForKinds(const std::vector<int>& kinds) {
    for (int i = 0; i < 500; ++i) {
        if (Kinds() == kinds) return true;
        plat::SleepMs(10);
    }
    return Kinds() == kinds;
}

using RefreshThread = ReportTest;

TEST_F(RefreshThread, ReceiverStatusAsksForARefresh) {
    ListDevice(2, kReceiver, 20, 0x22, {1}, CountingRefresh);
    Decode(Checked(Bytes(33, {0, 0xFD, 0x10, 0, 0, 0, 0, 9, 8})), kReceiver);
    ASSERT_TRUE(WaitForKinds({6, 7}));
    EXPECT_EQ(g_refreshedId.load(), 20u);
    const auto events = Events();
    EXPECT_EQ(events[0].item.version, 0x010203u);
    EXPECT_EQ(events[1].item.version, 0x010203u) << "the logic record follows its device";
    EXPECT_EQ(LogicById(20).version, 0x010203u);
    EXPECT_EQ(amlib::FamilyWord(LogicById(20), 44), 9u);
}

TEST_F(RefreshThread, OneByteReportWithTheRefreshBit) {
    ListDevice(1, kKeyboard, 40, 0x24, {}, CountingRefresh);
    Decode(Bytes(8, {5, 0x12, 0x12, 0x01, 0, 0, 0, 0x20}), kKeyboard);
    ASSERT_TRUE(WaitForKinds({8, 6, 7}));
    EXPECT_EQ(Events()[0].param2, 0x40);
    EXPECT_EQ(g_refreshes.load(), 1);
}

TEST_F(RefreshThread, NoneWithoutARefreshOperation) {
    ListDevice(2, kReceiver, 20, 0x22, {1});
    Decode(Checked(Bytes(33, {0, 0xFD, 0x10, 0, 0, 0, 0, 9, 8})), kReceiver);
    plat::SleepMs(100);
    EXPECT_TRUE(Kinds().empty());
    EXPECT_EQ(plat::DetachedThreadsRunning(), 0u);
}

}  // namespace
