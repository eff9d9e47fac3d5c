// Bindings, trigger input records (as the report decoders and the mouse
// handler build them from device bytes) and pointer motion with any values
// through the matcher, the actions and the move function: no overflow, no
// read past a data block. Actions that start threads or overlays, or the
// shell, are left out; the rest run for real.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "devicelib/amlib.h"
#include "devicelib/core/library_state.h"
#include "devicelib/core/move_function.h"
#include "devicelib/core/trigger_input.h"
#include "devicelib/devices/trigger_bindings.h"
#include "platform/sim/sim_model.h"

namespace {

constexpr std::uint8_t kActions[] = {0, 1, 2, 3, 6, 15, 16, 19, 21, 0xFF};
constexpr std::size_t kBindingBytes = 10;
constexpr std::size_t kStepBytes = 8;
constexpr int kMaxSteps = 16;

int g_handled = 0;
void AMLIB_CALL Client(AM_CALLBACK_EVENT e) {
    if (e.type == AM_EVENT_TRIGGER) static_cast<AM_TRIGGER_EVENT_DEF*>(e.data)->handled = g_handled;
}

AM_TRIGGER_DEF BindingFrom(const std::uint8_t* p) {
    AM_TRIGGER_DEF b;
    std::memset(&b, 0, sizeof b);
    b.buttonMask = p[0];
    b.mouseButtonMask = p[1] & 0x1F;
    b.pressKey = p[2];
    b.releaseKey = p[3];
    b.swapSideButtons = p[4] & 1;
    b.action = kActions[p[5] % sizeof kActions];
    b.triggerId = p[6];
    // Short key lists keep the injected-input log small.
    b.pressData[0] = p[7];
    b.pressData[1] = p[8];
    b.releaseData[0] = p[9];
    b.releaseData[1] = p[8];
    return b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    amlib::State().callback.store(Client);
    if (size < 1) return 0;
    // What the actions injected for the last input is of no use to this one.
    sim::ClearInjectedInput();
    g_handled = data[0] & 1;
    const std::size_t bindings = (data[0] >> 1) % 4;
    std::size_t at = 1;
    AM_TRIGGER_DEF registered[4];
    std::size_t count = 0;
    for (; count < bindings && at + kBindingBytes <= size; ++count, at += kBindingBytes) {
        registered[count] = BindingFrom(data + at);
        AM_SetTriggerEvent(registered[count]);
    }
    for (int steps = 0; steps < kMaxSteps && at + kStepBytes <= size; ++steps, at += kStepBytes) {
        const std::uint8_t* p = data + at;
        amlib::TriggerInput in;
        in.deviceButtons = p[0];
        in.deviceChanged = p[1];
        in.mouseButtons = p[2] & 0x1F;
        in.mouseChanged = p[3] & 0x1F;
        in.keyPress = p[4];
        in.keyRelease = p[5];
        amlib::MatchTrigger(in);
        // Motion as the mouse handler hands it on while a move function is held.
        amlib::HandMotionToMoveFunction(static_cast<std::int8_t>(p[6]) * 64, static_cast<std::int8_t>(p[7]) * 64);
    }
    // Every input starts from an empty table and released functions.
    for (std::size_t i = 0; i < count; ++i) AM_RemoveModelTriggerEvent(registered[i]);
    AM_ExecuteAction(15, nullptr, 0, 0);
    AM_ExecuteAction(16, nullptr, 0, 0);
    AM_ExecuteAction(19, nullptr, 0, 0);
    unsigned char any[2] = {data[0], static_cast<unsigned char>(size)};
    AM_ExecuteAction(kActions[data[0] % sizeof kActions], any, 2, data[0] & 2);
    return 0;
}
