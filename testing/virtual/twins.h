// The virtual twins of the chip families: one entry per family of the list
// (devicelib/devices/families.def), in its order. Each family's twin file
// (testing/virtual/family_<family>.cpp) defines `vdev::<family>::kTwin`; the
// registry is made from the list, so a family without its twin fails the
// link. Whatever else lists the families on the test side (the scenario
// names, the loopback's wire names, the lab's example listing, the mixed bus
// of the identification bench) is made from these entries.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "testing/virtual/feature_device.h"
#include "testing/virtual/scenario.h"
#include "testing/virtual/virtual_bus.h"

namespace vdev {

// A wire format by the name a scenario's loopback device gives it ("wire").
struct NamedWire {
    const char* name;
    const WireFormat* format;
};

// A record as a client sees it: its type and name.
struct ListedDevice {
    unsigned type;
    const char16_t* name;
};

// A device the twin adds to the lab's example scenario
// (lab/scenarios/example.json), by its scenario family name, and the record
// the library lists for it; each of its transmitters adds a logic record.
struct ExampleDevice {
    const char* scenarioFamily;
    ListedDevice listed;
    int transmitters = 0;
};

struct Twin {
    // The family's name as the list gives it.
    const char* family;
    // The scenario family names its builder serves, the family's own first.
    std::span<const char* const> scenarioNames;
    // Puts one scenario device on the bus (a TwinBuilder); the device's
    // `family` tells which of its scenario names it was given.
    bool (*build)(VirtualBus& bus, const ScenarioDevice& device, std::vector<std::shared_ptr<FeatureDevice>>& made);
    // Its devices' wire formats by name.
    std::span<const NamedWire> wires;
    // Its devices in the lab's example scenario.
    std::span<const ExampleDevice> example;
    // Puts one typical device of the family on the bus; returns its path.
    std::u16string (*putTypical)(VirtualBus& bus, std::uint16_t productId, const std::u16string& instance);
};

#define TRELLISK_FAMILY(f)        \
    namespace f {                 \
    extern const Twin kTwin;      \
    }
#include "devicelib/devices/families.def"
#undef TRELLISK_FAMILY

// Every family's twin, in the list's order.
std::span<const Twin* const> Twins();

// The wire format of this name among the twins' and the shared ones; null
// for none.
const WireFormat* WireNamed(std::string_view name);

// Registers the built-in scenario builders and every twin's under each of
// its scenario names.
void RegisterFamilyTwins();

}  // namespace vdev
