// The low-level hooks run for every mouse and key event of the desktop on
// the client's thread, and Windows removes a hook that answers slowly: the
// cost of the library's procedures per event, for the common paths.
// (Reported clicks include the simulated desktop's window-under-point
// search, which stands in for the system's.)
#include <benchmark/benchmark.h>

#include "devicelib/amlib.h"
#include "devicelib/core/hooks.h"
#include "devicelib/core/input_state.h"
#include "platform/input.h"
#include "platform/sim/sim_model.h"

namespace {

void AMLIB_CALL Quiet(AM_CALLBACK_EVENT) {}

void SetUpOnce() {
    static const bool started = [] {
        AM_SetSimpleMode(0);
        AM_InitLib(Quiet, nullptr, 0);
        sim::WindowSpec frame;
        frame.className = u"Frame";
        frame.style = plat::kStyleVisible | plat::kStyleOverlappedWindow;
        frame.rect = {0, 0, 800, 600};
        sim::CreateWindow(frame);
        return true;
    }();
    (void)started;
}

plat::MouseHookEvent MouseEvent(std::uint32_t message, std::uint32_t mouseData = 0) {
    plat::MouseHookEvent e;
    e.message = message;
    e.mouseData = mouseData;
    e.point = {100, 100};
    return e;
}

void BM_MouseHookMotionPassesOn(benchmark::State& state) {
    SetUpOnce();
    const plat::MouseHookEvent e = MouseEvent(plat::kMsgMouseMove);
    for (auto _ : state) benchmark::DoNotOptimize(amlib::MouseHook(e));
}
BENCHMARK(BM_MouseHookMotionPassesOn);

void BM_MouseHookWheelSwallowedInAWheelMode(benchmark::State& state) {
    SetUpOnce();
    amlib::Input().wheelMode.store(3);
    const plat::MouseHookEvent e = MouseEvent(plat::kMsgMouseWheel, 120u << 16);
    for (auto _ : state) benchmark::DoNotOptimize(amlib::MouseHook(e));
    amlib::Input().wheelMode.store(0);
}
BENCHMARK(BM_MouseHookWheelSwallowedInAWheelMode);

void BM_MouseHookClickReported(benchmark::State& state) {
    SetUpOnce();
    const plat::MouseHookEvent e = MouseEvent(plat::kMsgLButtonDown);
    for (auto _ : state) benchmark::DoNotOptimize(amlib::MouseHook(e));
}
BENCHMARK(BM_MouseHookClickReported);

void BM_KeyboardHookKeyReported(benchmark::State& state) {
    SetUpOnce();
    plat::KeyHookEvent down;
    down.virtualKey = 0xA2;
    plat::KeyHookEvent up = down;
    up.flags = plat::kKeyHookUp;
    for (auto _ : state) {
        benchmark::DoNotOptimize(amlib::KeyboardHook(down));
        benchmark::DoNotOptimize(amlib::KeyboardHook(up));
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_KeyboardHookKeyReported);

}  // namespace

BENCHMARK_MAIN();
