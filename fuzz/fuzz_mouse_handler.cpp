// Raw mouse blocks with any field values (as a device or a driver may send
// them) through the mouse handler under any wheel, slow-down and button
// settings: no overflow, and the slow-down remainders stay below the divisor.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "devicelib/core/input_state.h"
#include "devicelib/core/mouse_handler.h"
#include "devicelib/devices/trigger_bindings.h"
#include "platform/sim/sim_model.h"

namespace {

constexpr std::size_t kSettingsBytes = 6;
constexpr std::size_t kBlockBytes = 15;

template <typename T>
T Take(const std::uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const plat::RawDeviceHandle device = sim::AddRawInputDevice(
        {plat::RawInputType::Mouse, u"\\\\?\\HID#VID_1A2B&PID_0001#7&aaaa&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}",
         0, 0});
    if (size < kSettingsBytes) return 0;
    // What the handler injected for the last input is of no use to this one.
    sim::ClearInjectedInput();
    amlib::InputState& in = amlib::Input();
    in.wheelMode = data[0] % 6;
    in.wheelReverse = data[1] & 1;
    in.wheelLatch = 0;
    in.slowdownActive = data[2] & 1;
    in.slowdownDivisor = static_cast<std::int8_t>(data[3]);
    in.slowdownRemainderX = 0;
    in.slowdownRemainderY = 0;
    amlib::Triggers().mouseButtonMask = data[4] & 0x1F;
    sim::SetMouseButtonsSwapped(data[5] & 1);

    plat::RawInputBlock block;
    block.type = plat::RawInputType::Mouse;
    block.device = device;
    for (std::size_t at = kSettingsBytes; at + kBlockBytes <= size; at += kBlockBytes) {
        const std::uint8_t* p = data + at;
        plat::RawMouse& m = block.mouse;
        m.flags = Take<std::uint16_t>(p);
        m.buttonFlags = Take<std::uint16_t>(p + 2);
        m.buttonData = Take<std::int16_t>(p + 4);
        m.lastX = Take<std::int32_t>(p + 6);
        m.lastY = Take<std::int32_t>(p + 10);
        m.extraInfo = (p[14] & 1) ? 0xB9DB51 : p[14];
        amlib::HandleRawMouse(block);
        // A divisor below 1 is put right by the next relative motion; until then it moved nothing.
        const int divisor = in.slowdownDivisor.load() < 1 ? 1 : in.slowdownDivisor.load();
        if (std::abs(in.slowdownRemainderX.load()) >= divisor || std::abs(in.slowdownRemainderY.load()) >= divisor)
            __builtin_trap();
    }
    return 0;
}
