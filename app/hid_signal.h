// A signal some of our receivers expect from the program: a request for a
// vendor string descriptor, whose answer is not used. Devices whose
// interface path holds "7a04" get descriptor 118 when devices change and
// 119 when the program ends.
#pragma once

#include <cstdint>

#include "platform/hidbus.h"

namespace tray {

enum class HidSignal : std::uint32_t {
    DevicesChanged = 118,
    Quitting = 119,
};

// Sends the signal to every present interface that has a container id and
// whose path holds "7a04" (exactly, after its first character). Returns how
// many interfaces were asked.
int SignalHidDevices(plat::HidBus& bus, HidSignal signal);

}  // namespace tray
