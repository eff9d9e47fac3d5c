// A bus with one device of every chip family (the PAR receiver with
// transmitters in slots 1 and 3) and ordinary mice, enumerated again and
// again while devices arrive and leave: the lists must come out the same
// every time. Runs under the thread sanitizer.
#include <algorithm>
#include <set>
#include <thread>
#include <utility>

#include "tests/devices/test_identification_fixture.h"

using namespace devtest;
using namespace idtest;

namespace {

using Listing = std::set<std::pair<std::u16string, std::uint32_t>>;  // lower-case path, type

Listing Listed() {
    Listing out;
    for (int i = 0; i < AM_GetDeviceCount(); ++i) {
        const AM_ITEM_DEF rec = AM_GetDeviceInfoByIndex(static_cast<unsigned>(i));
        out.insert({amlib::ToLower(PathOf(rec)), rec.type});
    }
    return out;
}

struct MixedBus {
    std::vector<Placed> placed = PlaceEveryFamily(0);
    Listing expected;
    MixedBus() {
        const auto& types = EveryFamilyTypes();
        for (std::size_t i = 0; i < types.size(); ++i) expected.insert({amlib::ToLower(placed[i].path), types[i]});
        for (int m = 0; m < 3; ++m) {
            vdev::PhysicalDevice mouse;
            mouse.productId = static_cast<std::uint16_t>(0x7000 + m);
            mouse.instance = Instance(100 + m);
            mouse.containerId = u"{mouse-" + Instance(100 + m) + u"}";
            const Placed p = PlaceSpec(vdev::MouseCollection(mouse, 0));
            expected.insert({amlib::ToLower(p.path), 254u});
        }
    }
};

// Devices of the whole list: 10 families + 3 mice; logic records add the
// receiver's transmitters in slots 1 and 3.
constexpr int kDevices = 13;
constexpr int kLogic = 15;

TEST(MixedBus, RepeatedPassesListEveryDeviceOnce) {
    MixedBus bus;
    StartLibrary();
    for (int pass = 0; pass < 4; ++pass) {
        SCOPED_TRACE(pass);
        EXPECT_EQ(EnumerateAndWait(), kDevices);
        EXPECT_EQ(Listed(), bus.expected);
        EXPECT_EQ(AM_GetDeviceLogicCount(), kLogic);
    }
    EXPECT_EQ(vdev::Bus().OpenHandles(), 0);
}

bool WaitUntilListed(const Listing& expected) {
    return ts::WaitForEvents([&](const auto&) { return Listed() == expected; }, kWaitMs);
}

TEST(MixedBus, ArrivalsDuringPassesAndRemovalsBetweenThemKeepTheListRight) {
    MixedBus bus;
    StartLibrary();
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        // Two devices arrive while a pass runs on its own thread.
        const int passesBefore = ts::CountOfKind(AM_EVENT_ENUMERATED);
        AM_FindAllDevice();
        auto ait = std::make_shared<vdev::AitReceiver>(vdev::AitReceiver::Identity{});
        vdev::InterfaceSpec aitSpec = ait->Interface(0x1a2b, 0x0111, Instance(200 + round));
        const std::u16string aitPath = aitSpec.path;
        ait->PlugInto(vdev::Bus(), aitSpec);
        vdev::PhysicalDevice mouse;
        mouse.productId = static_cast<std::uint16_t>(0x7100 + round);
        mouse.instance = Instance(300 + round);
        mouse.containerId = u"{late-" + Instance(300 + round) + u"}";
        vdev::InterfaceSpec mouseSpec = vdev::MouseCollection(mouse, 0);
        const std::u16string mousePath = mouseSpec.path;
        vdev::Bus().Plug(mouseSpec);
        ASSERT_TRUE(ts::WaitForKindCount(AM_EVENT_ENUMERATED, passesBefore + 1, kWaitMs));

        Listing withArrivals = bus.expected;
        withArrivals.insert({amlib::ToLower(aitPath), 1u});
        withArrivals.insert({amlib::ToLower(mousePath), 254u});
        EXPECT_TRUE(WaitUntilListed(withArrivals));

        // They leave again.
        ASSERT_TRUE(vdev::Bus().Unplug(aitPath));
        ASSERT_TRUE(vdev::Bus().Unplug(mousePath));
        EXPECT_TRUE(WaitUntilListed(bus.expected));
        EXPECT_EQ(AM_GetDeviceLogicCount(), kLogic);
    }
    EXPECT_EQ(EnumerateAndWait(), kDevices);
    EXPECT_EQ(Listed(), bus.expected);
}

TEST(MixedBus, QueriesFromOtherThreadsDuringPassesSeeWholeRecords) {
    MixedBus bus;
    StartLibrary();
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::thread reader([&] {
        while (!stop.load()) {
            for (int i = 0; i < AM_GetDeviceCount(); ++i) {
                const AM_ITEM_DEF rec = AM_GetDeviceInfoByIndex(static_cast<unsigned>(i));
                // A record is whole or absent: never a type without its path.
                if (rec.uniqueId != 0 && rec.path[0] == 0) torn.fetch_add(1);
            }
        }
    });
    for (int pass = 0; pass < 3; ++pass) EXPECT_EQ(EnumerateAndWait(), kDevices);
    stop = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(Listed(), bus.expected);
}

}  // namespace
