// Mice for the mouse-handler and scrolling tests: a HID mouse on the virtual
// bus, listed (or not) in the device list, and the raw-input device that
// names it, so blocks can be handed to the handler as the dispatch would.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "devicelib/amlib.h"
#include "devicelib/core/input_state.h"
#include "devicelib/devices/identification.h"
#include "platform/sim/sim_model.h"
#include "testing/virtual/device_models.h"
#include "testing/virtual/virtual_bus.h"

namespace scrolltest {

struct TestMouse {
    vdev::PhysicalDevice device;
    std::u16string path;           // as the system enumerates it
    plat::RawDeviceHandle raw = 0; // its raw-input handle
};

// A mouse with product id `pid`; `listed` puts it in the device list.
// `rawName` replaces the raw-input name (which otherwise is the path as raw
// input spells it).
inline TestMouse AddMouse(std::uint16_t pid, bool listed, std::u16string rawName = {}) {
    TestMouse m;
    m.device.productId = pid;
    m.device.instance = u"7&" + std::u16string(1, char16_t(u'a' + pid % 26)) + u"bcd";
    m.device.containerId = u"{c-" + m.device.instance + u"}";
    m.path = m.device.PathOf(1);
    vdev::Bus().Add(vdev::MouseCollection(m.device, 1));
    if (listed) {
        EXPECT_TRUE(amlib::IdentifyPath(m.path));
    }
    sim::RawDevice raw;
    raw.type = plat::RawInputType::Mouse;
    raw.name = rawName.empty() ? vdev::RawInputStyle(m.path) : rawName;
    m.raw = sim::AddRawInputDevice(raw);
    return m;
}

inline plat::RawInputBlock MouseBlock(plat::RawDeviceHandle device, const plat::RawMouse& mouse) {
    plat::RawInputBlock b;
    b.type = plat::RawInputType::Mouse;
    b.device = device;
    b.mouse = mouse;
    return b;
}

inline plat::RawMouse Tilt(std::int16_t delta) {
    plat::RawMouse m;
    m.buttonFlags = plat::kRawHWheel;
    m.buttonData = delta;
    return m;
}

inline plat::RawMouse Wheel(std::int16_t delta) {
    plat::RawMouse m;
    m.buttonFlags = plat::kRawWheel;
    m.buttonData = delta;
    return m;
}

inline plat::RawMouse Buttons(std::uint16_t flags) {
    plat::RawMouse m;
    m.buttonFlags = flags;
    return m;
}

inline plat::RawMouse Motion(int dx, int dy) {
    plat::RawMouse m;
    m.lastX = dx;
    m.lastY = dy;
    return m;
}

inline plat::RawMouse Marked(plat::RawMouse m) {
    m.extraInfo = amlib::kInjectedInputMarker;
    return m;
}

}  // namespace scrolltest
