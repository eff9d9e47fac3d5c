// Enumeration passes, arrivals, removals, insertions and queries from several
// threads at once. Run under the thread sanitizer: no report, no deadlock,
// and once the threads are done one pass lists every present device once.
#include <atomic>
#include <set>
#include <thread>

#include "devicelib/devices/device_list.h"
#include "devicelib/devices/enumeration.h"
#include "tests/devices/device_fixture.h"

using namespace devtest;

namespace {

// These mice stay present for the whole test; once the other threads end, a pass must report
// exactly this many.
constexpr int kStableMice = 4;

// The container id is the instance in braces, so no two mice here share a container.
vdev::PhysicalDevice Mouse(std::uint16_t pid, const std::u16string& instance) {
    vdev::PhysicalDevice d;
    d.productId = pid;
    d.instance = instance;
    d.containerId = u"{" + instance + u"}";
    return d;
}

// The number is appended in decimal: ("9&t", 3) gives u"9&t3".
std::u16string Instance(const char* prefix, int i) {
    return amlib::FromAscii(prefix) + amlib::FromAscii(std::to_string(i).c_str());
}

// Polls up to 500 times, 2 ms apart, for a listed record under this path, and returns false after
// that.
bool WaitListed(const std::u16string& path) {
    for (int i = 0; i < 500; ++i) {
        if (AM_GetDeviceInfoByPath(reinterpret_cast<const am_wchar*>(path.c_str())).uniqueId) return true;
        plat::SleepMs(2);
    }
    return false;
}

void PlugAndUnplugMice() {
    for (int i = 0; i < 15; ++i) {
        // Product ids from 0x100 and "9&t" instances keep these mice apart from the stable mice
        // and the receivers.
        const vdev::PhysicalDevice dev = Mouse(static_cast<std::uint16_t>(0x100 + i), Instance("9&t", i));
        // Plug, not Add, so that the arrival itself leads the library to list the mouse.
        vdev::Bus().Plug(vdev::MouseCollection(dev, 1));
        WaitListed(amlib::ToLower(dev.PathOf(1)));  // a pass may have cleared it meanwhile
        vdev::Bus().Unplug(dev.PathOf(1));
    }
}

// Receivers whose records own buffers, listed and removed again.
void InsertAndRemoveReceivers() {
    for (int i = 0; i < 15; ++i) {
        const vdev::PhysicalDevice dev = Mouse(static_cast<std::uint16_t>(0x200 + i), Instance("9&r", i));
        // Add gives no arrival notice, so the record is listed only by InsertDevice, with its
        // buffers. The unplug then removes it while queries may be copying it.
        vdev::Bus().Add(vdev::VendorCollection(dev, 2));
        AM_ITEM_DEF rec = FamilyRecord(14, dev.PathOf(2));
        UseSlot(rec, 2, 0x22);
        rec.bufferA = new unsigned char[16384]();
        rec.scratch = new unsigned char[256]();
        amlib::InsertDevice(rec);
        vdev::Bus().Unplug(dev.PathOf(2));
    }
}

void Query(const std::atomic<bool>& stop, const std::u16string& stablePath) {
    while (!stop.load()) {
        const int count = AM_GetDeviceCount();
        // Records come and go between two calls: the answers are only read.
        for (int i = 0; i <= count; ++i) {
            // A zero uniqueId marks an index past the current end. The loop runs to count
            // inclusive so that case is asked as well.
            const AM_ITEM_DEF rec = AM_GetDeviceInfoByIndex(static_cast<unsigned>(i));
            if (rec.uniqueId) AM_GetDeviceInfoByUinqueID(rec.uniqueId);
        }
        AM_GetDeviceLogicInfoByIndex(0);
        // A fixed id and a stable path give lookups that may hit or miss as the lists change.
        AM_GetDeviceLogicInfoByUinqueID(11);
        AM_GetDeviceInfoByPath(reinterpret_cast<const am_wchar*>(stablePath.c_str()));
    }
}

TEST(Concurrency, PassesArrivalsRemovalsAndQueriesTogetherLoseAndDoubleNothing) {
    std::vector<std::u16string> stable;
    for (int i = 0; i < kStableMice; ++i) {
        const vdev::PhysicalDevice dev = Mouse(static_cast<std::uint16_t>(i + 1), Instance("7&s", i));
        vdev::Bus().Add(vdev::MouseCollection(dev, 1));
        stable.push_back(dev.PathOf(1));
    }
    // The stable mice are on the bus before start, so the first pass lists them.
    StartLibrary();

    std::atomic<bool> stop{false};
    std::vector<std::thread> queries;
    for (int i = 0; i < 2; ++i) queries.emplace_back(Query, std::cref(stop), stable[0]);
    std::thread passes([] {
        for (int i = 0; i < 4; ++i) amlib::RunEnumerationPass();
    });
    std::thread arrivals(PlugAndUnplugMice);
    std::thread receivers(InsertAndRemoveReceivers);
    passes.join();
    arrivals.join();
    receivers.join();
    // stop is set only after every writer has joined, so the queries overlap all of their work.
    stop = true;
    for (std::thread& t : queries) t.join();

    ts::PumpFor(200);  // identification threads of the last arrivals
    // The unplugged mice and the removed receivers must leave no record, and no stable mouse may
    // be missing.
    EXPECT_EQ(amlib::RunEnumerationPass(), kStableMice);
    std::set<std::u16string> paths;
    std::set<std::uint32_t> ids;
    for (int i = 0; i < AM_GetDeviceCount(); ++i) {
        const AM_ITEM_DEF rec = AM_GetDeviceInfoByIndex(static_cast<unsigned>(i));
        paths.insert(PathOf(rec));
        ids.insert(rec.uniqueId);
    }
    EXPECT_EQ(paths, std::set<std::u16string>(stable.begin(), stable.end()));
    // Four distinct paths and four distinct ids, over the whole device count, show that no device
    // is listed twice.
    EXPECT_EQ(ids.size(), static_cast<std::size_t>(kStableMice));
    EXPECT_EQ(AM_GetDeviceLogicCount(), kStableMice);
}

TEST(Concurrency, TwoMouseCollectionsOfOneDeviceIdentifiedAtOnceEndAsOneRecord) {
    StartLibrary(0);
    for (int round = 0; round < 20; ++round) {
        const vdev::PhysicalDevice dev = Mouse(static_cast<std::uint16_t>(round + 1), Instance("7&m", round));
        vdev::Bus().Add(vdev::MouseCollection(dev, 1));
        vdev::Bus().Add(vdev::MouseCollection(dev, 2));
        // Both collections share one instance, so they are one physical device. The joins only
        // wait for the start calls; the test then waits for the added events.
        std::thread a([&] { amlib::StartIdentificationThread(dev.PathOf(1)); });
        std::thread b([&] { amlib::StartIdentificationThread(dev.PathOf(2)); });
        a.join();
        b.join();
    }
    ASSERT_TRUE(ts::WaitForKindCount(AM_EVENT_DEVICE_ADDED, 20, kWaitMs));
    ts::PumpFor(100);  // a doubled record would arrive by now
    // One record per round: the two racing identifications must not both list the device.
    EXPECT_EQ(AM_GetDeviceCount(), 20);
}

}  // namespace
