// The detector chain's edge cases: a filter list of generic mice only, a
// family device's second collection, device faults during the queries, and
// the button masks that insertion sends to the devices that take them.
#include "devicelib/devices/container_ids.h"
#include "devicelib/devices/identification.h"
#include "devicelib/devices/trigger_bindings.h"
#include "tests/devices/test_identification_fixture.h"

using namespace devtest;
using namespace idtest;

namespace {

// With a filter list of type 254 only, every family plus one plain mouse is placed. The detectors
// must send no command to any family device, yet the list still gets the generic records.
TEST(IdentificationEdges, GenericFilterOnlyListsMiceAndSendsNoFamilyQuery) {
    StartLibrary(0, {FilterEntry(254)});
    std::vector<Placed> placed = PlaceEveryFamily(0);
    vdev::PhysicalDevice mouse;
    mouse.instance = Instance(50);
    placed.push_back(PlaceSpec(vdev::MouseCollection(mouse, 0)));
    // The return values are ignored; only the final list matters.
    for (const Placed& p : placed) amlib::IdentifyPath(p.path);
    // The AIT, Mosart, G4 and PAR receiver collections are mouse collections
    // too: they and the ordinary mouse end as generic records.
    EXPECT_EQ(AM_GetDeviceCount(), 5);
    for (int i = 0; i < AM_GetDeviceCount(); ++i) EXPECT_EQ(AM_GetDeviceInfoByIndex(i).type, 254u);
    for (const Placed& p : placed) {
        // Devices placed from a bare interface spec have no command model and no log, so they are
        // skipped.
        if (!p.device) continue;
        SCOPED_TRACE(std::string(p.path.begin(), p.path.end()));
        EXPECT_TRUE(p.device->Log().empty());
    }
    EXPECT_EQ(vdev::Bus().OpenHandles(), 0);
}

// One physical PAR2801 device with a vendor collection and a mouse collection.
struct TwoCollections {
    vdev::PhysicalDevice dev;
    std::u16string family, mouse;
    TwoCollections() {
        dev.vendorId = 0x1a2b;
        dev.productId = 0x2801;
        dev.instance = Instance(7);
        vdev::Par2801Device::Identity id;
        id.code3 = 3;
        auto twin = std::make_shared<vdev::Par2801Device>(id);
        vdev::InterfaceSpec spec = twin->Interface(dev.vendorId, dev.productId, dev.instance);
        // The family path is both kept and written into the spec, since AddTo places the device
        // wherever the spec points.
        spec.path = family = dev.PathOf(1);
        spec.containerId = dev.containerId;
        twin->AddTo(vdev::Bus(), spec);
        vdev::InterfaceSpec m = vdev::MouseCollection(dev, 2);
        mouse = m.path;
        vdev::Bus().Add(m);
        amlib::SetContainerId(family, dev.containerId);
        amlib::SetContainerId(mouse, dev.containerId);
    }
};

// Mouse first: the mouse is listed, then the family record takes its place, so both calls succeed.
// Family first: the mouse collection is refused. Either way one record of type 2 remains.
TEST(IdentificationEdges, ASecondCollectionIsNotListedTwiceInEitherOrder) {
    StartLibrary(0);
    TwoCollections d;
    for (bool mouseFirst : {true, false}) {
        SCOPED_TRACE(mouseFirst ? "mouse collection first" : "family collection first");
        if (mouseFirst) {
            EXPECT_TRUE(amlib::IdentifyPath(d.mouse));
            EXPECT_TRUE(amlib::IdentifyPath(d.family));
        } else {
            EXPECT_TRUE(amlib::IdentifyPath(d.family));
            EXPECT_FALSE(amlib::IdentifyPath(d.mouse));
        }
        ASSERT_EQ(AM_GetDeviceCount(), 1);
        EXPECT_EQ(AM_GetDeviceInfoByIndex(0).type, 2u);
        // Only the lists are cleared; the bus keeps both collections for the second order.
        amlib::ClearLists();
    }
}

// Full enumeration passes meet both collections together. Each of the three passes ends with one
// record of type 2, so repeating a pass adds no duplicate.
TEST(IdentificationEdges, BothCollectionsInOnePassEndAsTheFamilyRecord) {
    StartLibrary();
    TwoCollections d;
    for (int pass = 0; pass < 3; ++pass) {
        EXPECT_EQ(EnumerateAndWait(), 1);
        EXPECT_EQ(AM_GetDeviceInfoByIndex(0).type, 2u);
    }
}

// Each row injects one fault. An AIT that stays busy, or a G4 whose feature reads fail, falls back
// to a generic mouse. An AIT busy for only three reads is still identified as type 1, and the
// other rows are not listed at all. Every row must leave no handle open.
TEST(IdentificationEdges, FaultsDuringTheQueriesPassTheDeviceOn) {
    using namespace vdev;
    StartLibrary(0);
    const struct {
        const char* what;
        std::function<Placed()> place;
        std::uint32_t listedAs;  // 0: not listed
    } cases[] = {
        {"AIT busy forever: a mouse after all",
         [] {
             auto t = std::make_shared<AitReceiver>(AitReceiver::Identity{});
             t->busyForever = true;
             return Place(t, 0x1a2b, 0x0100, Instance(1));
         },
         254},
        {"AIT busy for a few reads",
         [] {
             auto t = std::make_shared<AitReceiver>(AitReceiver::Identity{});
             t->busyAfterCommand = 3;
             return Place(t, 0x1a2b, 0x0100, Instance(2));
         },
         1},
        {"PAR2801 takes commands but never answers",
         [] {
             auto t = std::make_shared<Par2801Device>(Par2801Device::Identity{});
             t->noReply = true;
             return Place(t, 0x1a2b, 0x2800, Instance(3));
         },
         0},
        {"PAR2801 vanishes in the middle of the identify request",
         [] {
             auto t = std::make_shared<Par2801Device>(Par2801Device::Identity{});
             t->vanishMidCommand = true;
             return Place(t, 0x1a2b, 0x2800, Instance(4));
         },
         0},
        {"G4 feature reads fail",
         [] {
             auto t = std::make_shared<GamingG4Mouse>(GamingG4Mouse::Identity{});
             Placed p = Place(t, 0x1a2b, 0x0500, Instance(5));
             // The fault is set on the bus entry for the path, so it can only be set after
             // placement.
             Bus().FaultsOf(p.path)->failFeatureRead = true;
             return p;
         },
         254},
        {"gaming ARM stays busy during its EEPROM reads",
         [] {
             auto t = std::make_shared<GamingArmDevice>(GamingArmDevice::Identity{});
             t->busyForever = true;
             return Place(t, 0x1a2b, 0x0300, Instance(6));
         },
         0},
        {"Muchip receiver that never answers",
         [] {
             auto t = std::make_shared<MuchipReceiver>(MuchipReceiver::Identity{});
             t->noReply = true;
             return Place(t, 0x1a2b, 0x0800, Instance(7));
         },
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Placed p = c.place();
        EXPECT_EQ(amlib::IdentifyPath(p.path), c.listedAs != 0);
        EXPECT_EQ(AM_GetDeviceCount(), c.listedAs != 0 ? 1 : 0);
        if (c.listedAs) {
            EXPECT_EQ(AM_GetDeviceInfoByIndex(0).type, c.listedAs);
        }
        EXPECT_EQ(vdev::Bus().OpenHandles(), 0);
        // Lists and bus are emptied after each row, so the next row's count starts at zero.
        amlib::ClearLists();
        vdev::Bus().RemoveAll();
    }
}

TEST(IdentificationEdges, AFamilyRecordReplacesTheGenericRecordOfTheSameInterface) {
    StartLibrary(0);
    // A receiver busy at its first identification is listed as a mouse; once
    // it answers, identifying it again lists it under its family instead.
    auto ait = std::make_shared<vdev::AitReceiver>(vdev::AitReceiver::Identity{});
    ait->busyForever = true;
    const Placed p = Place(ait, 0x1a2b, 0x0100, Instance(1));
    std::u16string container;
    // The container id read from the bus is registered with the library before either
    // identification, so the second record can be matched to the first.
    ASSERT_TRUE(vdev::Bus().ContainerIdOf(p.path, container));
    amlib::SetContainerId(p.path, container);
    ASSERT_TRUE(amlib::IdentifyPath(p.path));
    ASSERT_EQ(AM_GetDeviceInfoByIndex(0).type, 254u);
    // Clearing the flag lets the second identification get its answers.
    ait->busyForever = false;
    ASSERT_TRUE(amlib::IdentifyPath(p.path));
    ASSERT_EQ(AM_GetDeviceCount(), 1);
    EXPECT_EQ(AM_GetDeviceInfoByIndex(0).type, 1u);
    // The generic logic record is replaced as well, not kept beside the family one.
    EXPECT_EQ(AM_GetDeviceLogicCount(), 1);
    EXPECT_EQ(AM_GetDeviceLogicInfoByIndex(0).type, 1u);
}

// A filter entry for every type the families and the generic mouse are listed as, so the filter
// list excludes none of them.
std::vector<AM_FILTER_DEF> EveryKind() {
    std::vector<AM_FILTER_DEF> f;
    for (std::uint8_t kind : {10, 1, 7, 3, 4, 5, 2, 11, 12, 13, 14, 15, 16, 6, 9, 250, 254}) f.push_back(FilterEntry(kind));
    return f;
}

// With filters set but no trigger bindings, each device that takes masks gets exactly one command,
// with mask 0 and b 0. Index i of the list lines up with placed[i] only because every path is
// listed in placement order, which the count assertion guards.
TEST(IdentificationEdges, InsertionSendsTheDefaultMaskToEveryDeviceThatTakesOne) {
    StartLibrary(0, EveryKind());
    const std::vector<Placed> placed = PlaceEveryFamily(0);
    for (const Placed& p : placed) EXPECT_TRUE(amlib::IdentifyPath(p.path));
    ASSERT_EQ(AM_GetDeviceCount(), static_cast<int>(placed.size()));
    int withMask = 0;
    for (std::size_t i = 0; i < placed.size(); ++i) {
        const AM_ITEM_DEF rec = AM_GetDeviceInfoByIndex(static_cast<unsigned>(i));
        SCOPED_TRACE(i);
        if (!placed[i].masks) {
            EXPECT_EQ(rec.ops.buttonMask, nullptr);
            continue;
        }
        ++withMask;
        const std::vector<vdev::MaskCommand> masks = placed[i].masks->Masks();
        ASSERT_EQ(masks.size(), 1u);
        EXPECT_EQ(masks[0].mask, 0u);
        EXPECT_EQ(masks[0].b, 0);
    }
    EXPECT_EQ(withMask, 5);  // AM, AIT, PAR2801, PAR receiver, BT
    // The PAR receiver is told the model the mask is for.
    EXPECT_EQ(placed[6].masks->Masks()[0].model, 0x30);
}

// Bindings only, with no filter list, so a mask is sent just for models that have a binding. The
// PAR receiver's own model 0x30 has none, so it gets only its transmitters' commands, for 0x31 and
// 0x33, the model bytes of slots 1 and 3.
TEST(IdentificationEdges, InsertionSendsBoundMasksPerModelIncludingTransmitters) {
    StartLibrary(0);
    auto bind = [](std::uint32_t mask, std::uint16_t code3, std::uint16_t pid) {
        amlib::TriggerBinding b;
        b.buttonMask = mask;
        b.model.code3 = code3;
        b.model.vendorId = 0x1a2b;
        b.model.productId = pid;
        // The trigger table is shared, so bindings are appended under its lock.
        std::lock_guard<std::mutex> lock(amlib::Triggers().lock);
        amlib::Triggers().bindings.push_back(b);
    };
    bind(0x0C, 0x31, 0x2400);  // transmitter in slot 1
    bind(0x03, 0x33, 0x2400);  // transmitter in slot 3
    bind(0x0101, 0x12, 0x0100);  // the AIT receiver's model
    const std::vector<Placed> placed = PlaceEveryFamily(0);
    amlib::IdentifyPath(placed[1].path);
    amlib::IdentifyPath(placed[6].path);
    EXPECT_EQ(placed[6].masks->Masks(), (std::vector<vdev::MaskCommand>{{0x0C, 0, 0x31}, {0x03, 0, 0x33}}));
    // The AIT receiver takes the mask's low byte.
    EXPECT_EQ(placed[1].masks->Masks(), (std::vector<vdev::MaskCommand>{{0x01, 0, 0}}));
}

// The AM device's operation returns 256 for a unique id that is not listed and 1 for its own id.
// It forwards mask 0x0102, b 1 and model 9 to the device, and the fourth argument does not appear
// in the logged command.
TEST(IdentificationEdges, TheButtonMaskOperationAnswersUnsupportedForAnUnknownDevice) {
    StartLibrary(0, EveryKind());
    const std::vector<Placed> placed = PlaceEveryFamily(0);
    amlib::IdentifyPath(placed[0].path);
    const AM_ITEM_DEF rec = AM_GetDeviceInfoByIndex(0);
    ASSERT_NE(rec.ops.buttonMask, nullptr);
    EXPECT_EQ(rec.ops.buttonMask(12345, 1, 0, 0, 0), 256);
    EXPECT_EQ(rec.ops.buttonMask(rec.uniqueId, 0x0102, 1, 0, 9), 1);
    EXPECT_EQ(placed[0].masks->Masks().back(), (vdev::MaskCommand{0x0102, 1, 9}));
}

}  // namespace
