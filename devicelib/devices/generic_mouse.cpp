// Detector 11: any mouse collection that no family claimed, listed so that
// its input can be matched to a device.
#include <cstring>
#include <mutex>

#include "devicelib/core/library_state.h"
#include "devicelib/devices/bluetooth_name.h"
#include "devicelib/devices/device_list.h"
#include "devicelib/devices/identification.h"
#include "devicelib/devices/insert.h"
#include "devicelib/devices/open_device.h"
#include "devicelib/util/text.h"

namespace amlib {
namespace {

// Usage page 1 with usage 2 is a mouse collection. Any other collection is passed over.
constexpr std::uint16_t kUsagePageGeneric = 1;
constexpr std::uint16_t kUsageMouse = 2;

// An early check under the lists lock. InsertLocked repeats it under that same lock, so two
// collections of one mouse identified at once still end as one record.
bool AlreadyListed(const std::u16string& path) {
    std::lock_guard<std::mutex> lock(Lists().lock);
    return FindByPathLocked(path.c_str(), 0) != nullptr;
}

// A Bluetooth mouse often has no product string: its paired name stands in.
void NameFromBluetooth(AM_ITEM_DEF& rec, const std::u16string& path) {
    // The product string is set only when both the address and the paired name are found.
    // Otherwise it stays empty.
    BluetoothAddress address{};
    std::u16string name;
    if (BluetoothAddressFromPath(path, address) && BluetoothFriendlyName(address, name))
        CopyToField(rec.productString, name);
}

// Returns false when the collection is not a mouse, is already listed, or is rejected by the
// filter. The caller then drops rec, so the ids written before the usage test have no effect.
bool FillRecord(plat::HidHandle h, const std::u16string& path, AM_ITEM_DEF& rec) {
    plat::HidBus& bus = plat::ActiveHidBus();
    plat::HidCaps caps;
    plat::HidAttributes attrs;
    if (!bus.GetCaps(h, caps) || !bus.GetAttributes(h, attrs)) return false;
    rec.vendorId = attrs.vendorId;
    rec.productId = attrs.productId;
    if (caps.usagePage != kUsagePageGeneric || caps.usage != kUsageMouse) return false;
    if (AlreadyListed(path)) return false;
    CopyToField(rec.name, u"Mouse");
    ReadStringField(rec.productString, [&](char16_t* b, std::size_t n) { return bus.GetProductString(h, b, n); });
    // A zero first character means the product string was empty or could not be read.
    if (rec.productString[0] == 0) NameFromBluetooth(rec, path);
    ReadStringField(rec.manufacturerString,
                    [&](char16_t* b, std::size_t n) { return bus.GetManufacturerString(h, b, n); });
    // The filter has the last word, by type and vendor and product id.
    return FilterAdmits(kGenericMouseType, rec.vendorId, rec.productId, 255, 255, 255);
}

}  // namespace

int DetectGenericMouse(const std::u16string& path) {
    AM_ITEM_DEF rec;
    {
        // The handle closes at the end of this block, so InsertDevice runs with the device closed.
        // rec is declared outside the block so it outlives the handle.
        OpenedDevice dev(path, DeviceMode::Query);
        // Returns 1, which passes the path on, when the device cannot be opened or the filter
        // excludes generic mice. No query is made in either case.
        if (!dev || !FilterHasKind(kGenericMouseType)) return 1;
        // Zeroing leaves every unset field zero and every string field empty and terminated.
        std::memset(&rec, 0, sizeof rec);
        rec.type = kGenericMouseType;
        CopyToField(rec.path, path);
        if (!FillRecord(dev.get(), path, rec)) return 1;
    }
    // InsertDevice's result is ignored. 0 is returned even for a duplicate, which still ends the
    // chain.
    InsertDevice(rec);
    return 0;
}

}  // namespace amlib
