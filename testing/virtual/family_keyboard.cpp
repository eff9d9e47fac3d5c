// The keyboard known by its serial number: it answers no command, so it
// needs no device model beyond its strings.
#include "testing/virtual/family_twin_util.h"
#include "testing/virtual/family_twins.h"

namespace vdev {

InterfaceSpec FixedSerialKeyboard(std::uint16_t vid, std::uint16_t pid, const std::u16string& instance,
                                  std::u16string serial) {
    InterfaceSpec s = twin::Collection(vid, pid, instance, 1, 6, 0, 8, 32);
    s.serial = std::move(serial);
    return s;
}

void RegisterKeyboardTwin() {
    RegisterTwin("keyboard", [](VirtualBus& bus, const ScenarioDevice& d, std::vector<std::shared_ptr<FeatureDevice>>&) {
        InterfaceSpec spec = FixedSerialKeyboard(twin::VendorOr(d, 0x1a2b), twin::ProductOr(d, 0x0FA0), d.Instance());
        bus.Add(twin::Dress(spec, d));
        return true;
    });
}

}  // namespace vdev
