#include "testing/virtual/twins.h"

#include "testing/virtual/scenario.h"

namespace vdev {
namespace {

// The registry, made from the list: each family's entry in list order.
#define TRELLISK_FAMILY(f) &f::kTwin,
constexpr const Twin* kTwins[] = {
#include "devicelib/devices/families.def"
};
#undef TRELLISK_FAMILY

// Wire formats no family of the list owns.
constexpr NamedWire kSharedWires[] = {
    {"fami", &wire::kFami},
};

}  // namespace

std::span<const Twin* const> Twins() { return kTwins; }

const WireFormat* WireNamed(std::string_view name) {
    for (const NamedWire& w : kSharedWires)
        if (name == w.name) return w.format;
    for (const Twin* t : kTwins)
        for (const NamedWire& w : t->wires)
            if (name == w.name) return w.format;
    return nullptr;
}

void RegisterFamilyTwins() {
    RegisterBuiltInTwins();
    for (const Twin* t : kTwins)
        for (const char* name : t->scenarioNames) RegisterTwin(name, t->build);
}

}  // namespace vdev
