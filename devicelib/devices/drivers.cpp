// The list of drivers, made from families.def: adding a line there without a
// folder that defines the family's driver fails the link.
#include <algorithm>

#include "devicelib/devices/driver.h"
#include "devicelib/util/text.h"

namespace amlib {
namespace {

#define TRELLISK_FAMILY(f) &f::kDriver,
constexpr const Driver* kDrivers[] = {
#include "devicelib/devices/families.def"
};
#undef TRELLISK_FAMILY

}  // namespace

std::span<const Driver* const> Drivers() { return kDrivers; }

const Driver* DriverOfType(std::uint32_t type) {
    for (const Driver* d : kDrivers) {
        if (std::find(d->types.begin(), d->types.end(), type) != d->types.end()) return d;
    }
    return nullptr;
}

const ImageFormat& ImageFormatOfDrivers() {
    static constexpr ImageFormat kNone{};
    for (const Driver* d : kDrivers) {
        if (d->imageFormat) return *d->imageFormat;
    }
    return kNone;
}

std::u16string NameAt(NameList names, std::size_t index) {
    if (index >= names.size() || !names[index]) return {};
    return FromUtf8(names[index]);
}

}  // namespace amlib
