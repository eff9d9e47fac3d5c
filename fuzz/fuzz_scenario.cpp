// The lab's scenario loader against arbitrary text: it must refuse or load,
// never crash, and whatever it loads must be a bus it can enumerate.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "testing/virtual/scenario.h"
#include "testing/virtual/virtual_bus.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool registered = (vdev::RegisterBuiltInTwins(), true);
    (void)registered;
    vdev::VirtualBus bus;
    std::string error;
    std::vector<vdev::ScriptedReport> reports;
    vdev::LoadScenario(bus, std::string(reinterpret_cast<const char*>(data), size), &error, &reports);
    std::vector<plat::HidInterface> all;
    bus.EnumerateInterfaces(all);
    return 0;
}
