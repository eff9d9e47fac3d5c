// The driver record of the Mosart receiver.
#include "devicelib/devices/driver.h"

namespace amlib::mosart {

namespace {
constexpr std::uint32_t kTypes[] = {7};
}  // namespace

constexpr Driver kDriver{
    .name = "mosart",
    .detect = Detect,
    .types = kTypes,
};

}  // namespace amlib::mosart
