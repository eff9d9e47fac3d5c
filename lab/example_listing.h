// What a client sees when the lab runs lab/scenarios/example.json: one device
// record per scenario device, by family type and name, in no fixed order.
// Made from the twins of the list's families (each names the devices it adds
// to the example and how they are listed) and the scenario's ordinary mice.
// Checked on the simulated platform and, through the lab DLL, under Wine.
#pragma once

#include <vector>

#include "testing/virtual/twins.h"

namespace lab {

using vdev::ListedDevice;

// The example's ordinary mice, listed by the generic mouse.
inline constexpr ListedDevice kExampleMouse{254, u"Mouse"};
inline constexpr int kExampleMice = 2;

inline std::vector<ListedDevice> ExampleListing() {
    std::vector<ListedDevice> out;
    for (const vdev::Twin* t : vdev::Twins())
        for (const vdev::ExampleDevice& d : t->example) out.push_back(d.listed);
    out.insert(out.end(), kExampleMice, kExampleMouse);
    return out;
}

// Every device record is a logic record too; each transmitter of a receiver
// adds one more.
inline int ExampleLogicCount() {
    int n = kExampleMice;
    for (const vdev::Twin* t : vdev::Twins())
        for (const vdev::ExampleDevice& d : t->example) n += 1 + d.transmitters;
    return n;
}

}  // namespace lab
