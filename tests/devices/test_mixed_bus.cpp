// A bus with one device of every chip family (the PAR receiver with
// transmitters in slots 1 and 3) and ordinary mice, enumerated again and
// again while devices arrive and leave: the lists must come out the same
// every time. Runs under the thread sanitizer.
#include <algorithm>
#include <set>
#include <thread>
#include <utility>

#include "testing/virtual/twins.h"
#include "testing/virtual/scenario.h"
#include "tests/devices/test_identification_fixture.h"

using namespace devtest;
using namespace idtest;

namespace {

using Listing = std::set<std::pair<std::u16string, std::uint32_t>>;  // lower-case path, type

// Builds the current list as a set of lower-cased path and type, so record order and the case of a
// path's spelling don't matter. A duplicate pair would fold into one entry, which is why callers
// also check the count that EnumerateAndWait returns.
Listing Listed() {
    Listing out;
    for (int i = 0; i < AM_GetDeviceCount(); ++i) {
        const AM_ITEM_DEF rec = AM_GetDeviceInfoByIndex(static_cast<unsigned>(i));
        out.insert({amlib::ToLower(PathOf(rec)), rec.type});
    }
    return out;
}

// Places one device of every family and three mice on the virtual bus when constructed, and
// records the path and type pairs the library should list for them. Each test here builds it
// before StartLibrary, so the first pass sees the whole bus.
struct MixedBus {
    std::vector<Placed> placed = PlaceEveryFamily(0);
    Listing expected;
    MixedBus() {
        const auto& types = EveryFamilyTypes();
        // Pairs placed[i] with types[i] by index, so the two helpers must give the families in the
        // same order, and placed needs at least as many entries as types.
        for (std::size_t i = 0; i < types.size(); ++i) expected.insert({amlib::ToLower(placed[i].path), types[i]});
        for (int m = 0; m < 3; ++m) {
            vdev::PhysicalDevice mouse;
            // The three mice get product ids 0x7000 to 0x7002 and instances 100 to 102. The late
            // arrivals use 0x7100 and 300 upward, so no path repeats.
            mouse.productId = static_cast<std::uint16_t>(0x7000 + m);
            mouse.instance = Instance(100 + m);
            mouse.containerId = u"{mouse-" + Instance(100 + m) + u"}";
            const Placed p = PlaceSpec(vdev::MouseCollection(mouse, 0));
            // Mice are expected with type 254, the same type the scenario test below expects for
            // its mouse.
            expected.insert({amlib::ToLower(p.path), 254u});
        }
    }
};

// Devices of the whole list: 10 families + 3 mice; logic records add the
// receiver's transmitters in slots 1 and 3.
constexpr int kDevices = 13;
// 13 device records plus the two transmitter records make 15.
constexpr int kLogic = 15;

TEST(MixedBus, RepeatedPassesListEveryDeviceOnce) {
    MixedBus bus;
    StartLibrary();
    // Four passes over an unchanged bus must each give the same 13 devices and 15 logic records,
    // so a re-run that duplicates or drops records shows from the second pass on.
    for (int pass = 0; pass < 4; ++pass) {
        SCOPED_TRACE(pass);
        EXPECT_EQ(EnumerateAndWait(), kDevices);
        EXPECT_EQ(Listed(), bus.expected);
        EXPECT_EQ(AM_GetDeviceLogicCount(), kLogic);
    }
    // Every pass must close each handle it opened on the virtual devices.
    EXPECT_EQ(vdev::Bus().OpenHandles(), 0);
}

// Re-compares the whole listing through ts::WaitForEvents and ignores the event itself. On timeout
// it reports each extra pair and each missing pair as its own failure, then returns false so the
// caller's EXPECT fails too.
bool WaitUntilListed(const Listing& expected) {
    if (ts::WaitForEvents([&](const auto&) { return Listed() == expected; }, kWaitMs)) return true;
    for (const auto& [path, type] : Listed())
        if (!expected.count({path, type})) ADD_FAILURE() << "listed too: " << std::string(path.begin(), path.end()) << " as " << type;
    for (const auto& [path, type] : expected)
        if (!Listed().count({path, type})) ADD_FAILURE() << "missing: " << std::string(path.begin(), path.end()) << " as " << type;
    return false;
}

// Each round starts a pass and plugs an AIT receiver and a mouse while it runs. Both must end up
// listed, and after they are unplugged the list and the logic count must return to the base bus.
TEST(MixedBus, ArrivalsDuringPassesAndRemovalsBetweenThemKeepTheListRight) {
    MixedBus bus;
    StartLibrary();
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        // Two devices arrive while a pass runs on its own thread.
        const int passesBefore = ts::CountOfKind(AM_EVENT_ENUMERATED);
        AM_FindAllDevice();
        auto ait = std::make_shared<vdev::AitReceiver>(vdev::AitReceiver::Identity{});
        // Instance 200 + round gives each round a new path, so a record left over from an earlier
        // round can't pass for this arrival.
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
        // passesBefore + 1 waits for the pass started above, not an earlier one. The arrivals may
        // still be in flight when it ends, so the listing is checked by waiting, not at once.
        ASSERT_TRUE(ts::WaitForKindCount(AM_EVENT_ENUMERATED, passesBefore + 1, kWaitMs));

        Listing withArrivals = bus.expected;
        // The AIT receiver is expected with type 1, as the scenario test lists its AIT receiver.
        withArrivals.insert({amlib::ToLower(aitPath), 1u});
        withArrivals.insert({amlib::ToLower(mousePath), 254u});
        EXPECT_TRUE(WaitUntilListed(withArrivals));

        // They leave again.
        ASSERT_TRUE(vdev::Bus().Unplug(aitPath));
        ASSERT_TRUE(vdev::Bus().Unplug(mousePath));
        EXPECT_TRUE(WaitUntilListed(bus.expected));
        // Back at 15: the departed receiver and mouse must leave no logic record behind.
        EXPECT_EQ(AM_GetDeviceLogicCount(), kLogic);
    }
    // A last full pass after all the rounds must still give exactly the base bus.
    EXPECT_EQ(EnumerateAndWait(), kDevices);
    EXPECT_EQ(Listed(), bus.expected);
}

// A reader thread walks the list while the main thread runs three passes. Under the thread
// sanitizer, unsynchronized access shows as a report, and torn counts records that have a unique
// id but an empty path.
TEST(MixedBus, QueriesFromOtherThreadsDuringPassesSeeWholeRecords) {
    MixedBus bus;
    StartLibrary();
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::thread reader([&] {
        while (!stop.load()) {
            // The list may change between reading the count and the lookup. Only records with a
            // nonzero unique id are checked, so an absent record is not counted as torn.
            for (int i = 0; i < AM_GetDeviceCount(); ++i) {
                const AM_ITEM_DEF rec = AM_GetDeviceInfoByIndex(static_cast<unsigned>(i));
                // A record is whole or absent: never a type without its path.
                if (rec.uniqueId != 0 && rec.path[0] == 0) torn.fetch_add(1);
            }
        }
    });
    for (int pass = 0; pass < 3; ++pass) EXPECT_EQ(EnumerateAndWait(), kDevices);
    // stop is set only after the passes end, so the reader overlaps all three.
    stop = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(Listed(), bus.expected);
}

}  // namespace

namespace {

// The lab's example: one device of every family by name, and a mouse.
constexpr char kEveryFamily[] = R"({"devices": [
  {"family": "am", "code3": 33, "name": "AM Presenter"},
  {"family": "ait", "code3": 18, "firmwareRev": 41, "string199": 1},
  {"family": "mosart", "win8": true, "firmwareRev": 9, "vendorId": "0x056E"},
  {"family": "gaming_arm", "code3": 5},
  {"family": "gaming_g4", "code3": 3, "firmwareRev": 30},
  {"family": "par2801", "code3": 7, "kind": 64},
  {"family": "par2403", "code3": 48, "slots": [{"slot": 1, "model": 49}, {"slot": 3, "model": 51}]},
  {"family": "par2403", "kind": 1, "name": "PAR single"},
  {"family": "bt", "code3": 2},
  {"family": "muchip"},
  {"family": "nordic"},
  {"family": "keyboard"},
  {"family": "mouse", "product": "Office Mouse"}
]})";

// Names not given in the scenario come from its fields: gaming_arm with code3 5 is listed as
// "Gaming RX[ARM model 5]", and par2801 with code3 7 as "PAR2801 model 7".
TEST(MixedBus, AScenarioOfEveryFamilyListsEachDeviceWithItsTypeAndName) {
    vdev::RegisterFamilyTwins();
    std::string error;
    ASSERT_TRUE(vdev::LoadScenario(vdev::Bus(), kEveryFamily, &error)) << error;
    StartLibrary();
    // kEveryFamily has 13 entries, one device each. The par2403 receiver's two slots add
    // transmitter logic records, giving the 15 checked below.
    EXPECT_EQ(EnumerateAndWait(), 13);
    std::set<std::pair<std::uint32_t, std::u16string>> listed;
    for (int i = 0; i < AM_GetDeviceCount(); ++i) {
        const AM_ITEM_DEF rec = AM_GetDeviceInfoByIndex(static_cast<unsigned>(i));
        // Order-free; the 13 expected pairs are distinct, so together with the count above each
        // record is accounted for.
        listed.insert({rec.type, NameOf(rec)});
    }
    const std::set<std::pair<std::uint32_t, std::u16string>> expected = {
        {10, u"AM Presenter"}, {1, u"AIT RX(插拔對碼)"}, {7, u"Mosart Win8"},  {3, u"Gaming RX[ARM model 5]"},
        {5, u"G4 model 3"},    {12, u"PAR2801 model 7"}, {14, u"PAR_RX"},      {16, u"PAR single"},
        {6, u"BT model 2"},    {8, u"Muchip RX"},        {9, u"Nordic RX"},    {250, u"TZR-PL846NV"},
        {254, u"Mouse"},
    };
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(AM_GetDeviceLogicCount(), 15);
}

}  // namespace
