// Detector 11 over the virtual bus: which interfaces become generic mouse
// records, what the record holds, and how device faults end.
#include "devicelib/devices/identification.h"
#include "tests/devices/device_fixture.h"

using namespace devtest;

namespace {

// Builds a device whose container id comes from its instance, so "7&aaaa" gives "{c-7&aaaa}".
vdev::PhysicalDevice Device(std::uint16_t pid, const char16_t* instance) {
    vdev::PhysicalDevice d;
    d.productId = pid;
    d.instance = instance;
    d.containerId = u"{c-" + std::u16string(instance) + u"}";
    return d;
}

TEST(GenericMouse, OnlyMouseCollectionsAreListed) {
    StartLibrary(0);
    const struct {
        const char* what;
        std::uint16_t usagePage, usage;
        bool listed;
    } cases[] = {
        {"mouse", 0x0001, 0x0002, true},
        {"keyboard", 0x0001, 0x0006, false},
        {"vendor page, usage 2", 0xFF00, 0x0002, false},
    };
    // Each case takes the next product id, so the record check below can tell this case's device
    // apart from the earlier ones on the bus.
    std::uint16_t pid = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const vdev::PhysicalDevice dev = Device(pid++, u"7&aaaa");
        vdev::InterfaceSpec spec = vdev::MouseCollection(dev, 1);
        spec.caps.usagePage = c.usagePage;
        spec.caps.usage = c.usage;
        vdev::Bus().Add(spec);
        // Only the mouse case has usage page 1 with usage 2. The vendor page case shows that usage
        // 2 alone is not enough.
        EXPECT_EQ(amlib::IdentifyPath(spec.path), c.listed);
        // An unlisted case leaves index 0 empty, and its product id reads as 0.
        EXPECT_EQ(AM_GetDeviceInfoByIndex(0).productId, c.listed ? dev.productId : 0u);
        // Clearing the lists between cases keeps index 0 pointing at this case's record only.
        amlib::ClearLists();
    }
    // Whatever each case decided, the detector must have closed every handle it opened.
    EXPECT_EQ(vdev::Bus().OpenHandles(), 0);
}

TEST(GenericMouse, RecordHoldsIdsNameAndStringsCutToTheirFields) {
    StartLibrary(0);
    const vdev::PhysicalDevice dev = Device(0x77, u"7&aaaa");
    // One hundred characters is longer than the product field, so the cut can be seen.
    const std::u16string longName(100, u'x');
    vdev::Bus().Add(vdev::MouseCollection(dev, 1, longName, std::nullopt));
    ASSERT_TRUE(amlib::IdentifyPath(dev.PathOf(1)));
    const AM_ITEM_DEF rec = AM_GetDeviceInfoByIndex(0);
    // Kind 254 is the same number that filter entries use for these records.
    EXPECT_EQ(rec.type, 254u);
    EXPECT_EQ(rec.vendorId, dev.vendorId);
    EXPECT_EQ(rec.productId, dev.productId);
    EXPECT_EQ(NameOf(rec), u"Mouse");
    EXPECT_EQ(PathOf(rec), dev.PathOf(1));
    // The product field keeps the first 63 characters of the device's string.
    EXPECT_EQ(ProductOf(rec), longName.substr(0, 63));
    EXPECT_EQ(amlib::FieldText(rec.manufacturerString), u"");  // the device has none
}

TEST(GenericMouse, ASecondMouseCollectionOfAListedDeviceIsNotListed) {
    StartLibrary(0);
    const vdev::PhysicalDevice dev = Device(0x77, u"7&aaaa");
    vdev::Bus().Add(vdev::MouseCollection(dev, 1));
    vdev::Bus().Add(vdev::MouseCollection(dev, 2));
    EXPECT_TRUE(amlib::IdentifyPath(dev.PathOf(1)));
    // The second collection is on the same device and shares its container, so it is turned away
    // and the count stays at one.
    EXPECT_FALSE(amlib::IdentifyPath(dev.PathOf(2)));
    EXPECT_EQ(AM_GetDeviceCount(), 1);
}

TEST(GenericMouse, FilterAdmitsOnlyListedIdsOfKind254) {
    // The kind 254 entry names product 0x0002. Only "wanted" has that id, and "other" differs from
    // it.
    StartLibrary(0, {FilterEntry(1), FilterEntry(254, 0x1a2b, 0x0002)});
    const vdev::PhysicalDevice wanted = Device(0x0002, u"7&aaaa"), other = Device(0x0003, u"7&bbbb");
    vdev::Bus().Add(vdev::MouseCollection(wanted, 1));
    vdev::Bus().Add(vdev::MouseCollection(other, 1));
    EXPECT_TRUE(amlib::IdentifyPath(wanted.PathOf(1)));
    EXPECT_FALSE(amlib::IdentifyPath(other.PathOf(1)));
    EXPECT_EQ(AM_GetDeviceCount(), 1);
}

TEST(GenericMouse, FilterWithoutKind254ListsNoMouseAndClosesTheDevice) {
    StartLibrary(0, {FilterEntry(1)});
    const vdev::PhysicalDevice dev = Device(0x0002, u"7&aaaa");
    vdev::Bus().Add(vdev::MouseCollection(dev, 1));
    // Detector 11 alone: the family detectors before it open the device too.
    EXPECT_NE(amlib::DetectGenericMouse(dev.PathOf(1)), 0);
    // A nonzero result means nothing was listed. The device is still opened exactly once and then
    // closed.
    EXPECT_EQ(vdev::Bus().OpensOf(dev.PathOf(1)), 1);
    EXPECT_EQ(vdev::Bus().OpenHandles(), 0);
}

TEST(GenericMouse, DeviceFaultsEndWithoutARecordOrALeakedHandle) {
    StartLibrary();
    const struct {
        const char* what;
        void (*arm)(vdev::Faults&);
        bool listed;
    } cases[] = {
        {"open fails", [](vdev::Faults& f) { f.failOpens = 1; }, false},
        {"open meets a sharing violation",
         [](vdev::Faults& f) {
             f.failOpens = 1;
             // This case fails the open like the first case, but with a sharing violation as the
             // error.
             f.openError = plat::kHidErrorSharingViolation;
         },
         false},
        {"vanishes in the middle of a call", [](vdev::Faults& f) { f.vanishOnNextCall = true; }, false},
        {"answers late", [](vdev::Faults& f) { f.answerDelayMs = 100; }, true},
        {"feature reads fail (a mouse needs none)", [](vdev::Faults& f) { f.failFeatureRead = true; }, true},
    };
    std::uint16_t pid = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const vdev::PhysicalDevice dev = Device(pid++, u"7&aaaa");
        // Add returns the faults of the new interface, and the case arms them before detection
        // starts.
        c.arm(vdev::Bus().Add(vdev::MouseCollection(dev, 1)));
        // Detector 11 alone, so the fault meets its own open and calls.
        EXPECT_EQ(amlib::DetectGenericMouse(dev.PathOf(1)) == 0, c.listed);
        EXPECT_EQ(AM_GetDeviceCount(), c.listed ? 1 : 0);
        EXPECT_EQ(vdev::Bus().OpenHandles(), 0);
        amlib::ClearLists();
        // Every case reuses instance "7&aaaa", so the bus is emptied before the next case adds its
        // device.
        vdev::Bus().RemoveAll();
    }
}

}  // namespace
