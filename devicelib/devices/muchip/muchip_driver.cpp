// The driver record of the Muchip or Nordic receiver.
#include "devicelib/devices/driver.h"

namespace amlib::muchip {

namespace {
constexpr std::uint32_t kTypes[] = {8, 9};
}  // namespace

constexpr Driver kDriver{
    .name = "muchip",
    .detect = Detect,
    .types = kTypes,
};

}  // namespace amlib::muchip
