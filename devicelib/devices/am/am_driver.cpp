// The driver record of the vendor "AM" feature device.
#include "devicelib/devices/driver.h"

namespace amlib::am {

namespace {
constexpr std::uint32_t kTypes[] = {10};
}  // namespace

constexpr Driver kDriver{
    .name = "am",
    .detect = Detect,
    .types = kTypes,
};

}  // namespace amlib::am
