// The driver record of the keyboard with a fixed serial number.
#include "devicelib/devices/driver.h"

namespace amlib::keyboard {

namespace {
constexpr std::uint32_t kTypes[] = {250};
}  // namespace

constexpr Driver kDriver{
    .name = "keyboard",
    .detect = Detect,
    .types = kTypes,
};

}  // namespace amlib::keyboard
