// The keyboard known by its serial number: it answers no command, so it
// needs no device model beyond its strings.
#include "testing/virtual/family_keyboard.h"
#include "testing/virtual/twin_parts.h"
#include "testing/virtual/twins.h"

namespace vdev {

InterfaceSpec FixedSerialKeyboard(std::uint16_t vid, std::uint16_t pid, const std::u16string& instance,
                                  std::u16string serial) {
    InterfaceSpec s = twin::Collection(vid, pid, instance, 1, 6, 0, 8, 32);
    s.serial = std::move(serial);
    return s;
}

namespace keyboard {
namespace {

bool Build(VirtualBus& bus, const ScenarioDevice& d, std::vector<std::shared_ptr<FeatureDevice>>&) {
    InterfaceSpec spec = FixedSerialKeyboard(twin::VendorOr(d, 0x1a2b), twin::ProductOr(d, 0x0FA0), d.Instance());
    bus.Add(twin::Dress(spec, d));
    return true;
}

std::u16string PutTypical(VirtualBus& bus, std::uint16_t productId, const std::u16string& instance) {
    InterfaceSpec spec = FixedSerialKeyboard(0x1a2b, productId, instance);
    bus.Add(spec);
    return spec.path;
}

constexpr const char* kScenarioNames[] = {"keyboard"};
constexpr ExampleDevice kExample[] = {{"keyboard", {250, u"TZR-PL846NV"}}};

}  // namespace

const Twin kTwin{"keyboard", kScenarioNames, Build, {}, kExample, PutTypical};

}  // namespace keyboard

}  // namespace vdev
