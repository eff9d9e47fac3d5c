// Opening an interface in query and read-write mode, with the retry after a
// sharing violation.
#include "devicelib/devices/open_device.h"
#include "tests/devices/device_fixture.h"

using namespace devtest;

namespace {

// Each case fails the first `failures` opens with `error`. Query mode tries once. Read-write
// retries only a sharing violation, up to three attempts: two busy opens then success takes 3,
// three busy opens fail after 3, and access denied stops after 1.
TEST(OpenDevice, ReadWriteRetriesOnlyASharingViolationThreeAttemptsInAll) {
    const struct {
        const char* what;
        amlib::DeviceMode mode;
        int failures;
        std::uint32_t error;
        bool opened;
        int attempts;
    } cases[] = {
        {"query, free", amlib::DeviceMode::Query, 0, 0, true, 1},
        {"query, busy once", amlib::DeviceMode::Query, 1, plat::kHidErrorSharingViolation, false, 1},
        {"read-write, busy twice", amlib::DeviceMode::ReadWrite, 2, plat::kHidErrorSharingViolation, true, 3},
        {"read-write, busy three times", amlib::DeviceMode::ReadWrite, 3, plat::kHidErrorSharingViolation, false, 3},
        {"read-write, access denied", amlib::DeviceMode::ReadWrite, 1, plat::kHidErrorAccessDenied, false, 1},
    };
    // A new product id per case gives a new path, so open counts from earlier cases don't mix in.
    std::uint16_t pid = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        vdev::PhysicalDevice dev;
        dev.productId = pid++;
        vdev::Faults& f = vdev::Bus().Add(vdev::VendorCollection(dev, 1));
        f.openError = c.error;
        f.failOpens = c.failures;
        plat::HidHandle h = amlib::OpenDevice(dev.PathOf(1), c.mode);
        EXPECT_EQ(h != nullptr, c.opened);
        EXPECT_EQ(vdev::Bus().OpensOf(dev.PathOf(1)), c.attempts);
        // Closed in every case, failed opens included; afterwards the bus must hold no open
        // handle.
        amlib::CloseDevice(h);
        EXPECT_EQ(vdev::Bus().OpenHandles(), 0);
    }
}

// A handle opened in query mode is refused a read by the HID bus, so transfers must open in
// ReadWrite mode.
TEST(OpenDevice, FileTransfersNeedAReadWriteHandle) {
    vdev::PhysicalDevice dev;
    vdev::Bus().Add(vdev::VendorCollection(dev, 1));
    std::uint8_t buf[32] = {};
    std::size_t n = 0;
    amlib::OpenedDevice query(dev.PathOf(1), amlib::DeviceMode::Query);
    ASSERT_TRUE(query);
    EXPECT_FALSE(plat::ActiveHidBus().Read(query.get(), buf, sizeof buf, 20, &n));
}

// Only one record is inserted, so index 0 opens it, while indices 1 and -1 return nullptr without
// opening anything on the bus.
TEST(OpenDevice, ByIndexOpensTheListedDeviceAndNothingOutsideTheList) {
    StartLibrary(0);
    vdev::PhysicalDevice dev;
    vdev::Bus().Add(vdev::VendorCollection(dev, 1));
    AM_ITEM_DEF rec = FamilyRecord(7, dev.PathOf(1));
    amlib::InsertDevice(rec);
    plat::HidHandle h = amlib::OpenDeviceByIndex(0, amlib::DeviceMode::Query);
    EXPECT_NE(h, nullptr);
    amlib::CloseDevice(h);
    EXPECT_EQ(amlib::OpenDeviceByIndex(1, amlib::DeviceMode::Query), nullptr);
    EXPECT_EQ(amlib::OpenDeviceByIndex(-1, amlib::DeviceMode::Query), nullptr);
    EXPECT_EQ(vdev::Bus().OpenHandles(), 0);
}

}  // namespace
