// Device-change notifications on the simulated platform.
#include "devicelib/core/library_state.h"
#include "platform/sim/sim.h"
#include "testing/virtual/virtual_bus.h"

namespace vdev {

// Loads the window with acquire ordering; with no window nothing is delivered and false comes
// back, otherwise the simulator's delivery result is returned.
bool NotifyDeviceChange(std::uint32_t event, const std::u16string& path) {
    const plat::WindowHandle window = amlib::State().messageWindow.load(std::memory_order_acquire);
    if (!window) return false;
    return sim::DeliverDeviceInterfaceChange(window, event, path);
}

}  // namespace vdev
