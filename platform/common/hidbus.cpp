#include "platform/hidbus.h"

#include <atomic>

namespace plat {
namespace {
std::atomic<HidBus*> g_bus{nullptr};
}

HidBus& ActiveHidBus() {
    HidBus* bus = g_bus.load(std::memory_order_acquire);
    return bus ? *bus : OsHidBus();
}

void SetHidBus(HidBus* bus) { g_bus.store(bus, std::memory_order_release); }

}  // namespace plat
