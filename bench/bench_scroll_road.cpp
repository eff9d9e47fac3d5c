// The road of one tilt in the simulated build: a raw tilt block handed to the
// raw-input dispatch until the scroll worker has posted the step's first message
// to the focus window. Reports the median and the 99th percentile of the
// single steps, in microseconds; once with the built-in rows alone and once
// with 100 user rules before them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "devicelib/amlib.h"
#include "devicelib/core/input_state.h"
#include "devicelib/core/raw_input.h"
#include "devicelib/devices/identification.h"
#include "platform/sim/sim.h"
#include "platform/sim/sim_model.h"
#include "testing/virtual/device_models.h"
#include "testing/virtual/virtual_bus.h"

namespace {

plat::RawDeviceHandle g_mouse = 0;

void SetUpOnce() {
    if (g_mouse) return;
    AM_SetSimpleMode(0);
    AM_InitLib(nullptr, nullptr, 0);
    AM_EnableTilt(1);
    vdev::PhysicalDevice dev;
    vdev::Bus().Add(vdev::MouseCollection(dev, 1));
    amlib::IdentifyPath(dev.PathOf(1));
    g_mouse = sim::AddRawInputDevice({plat::RawInputType::Mouse, vdev::RawInputStyle(dev.PathOf(1)), 0, 0});

    // An application with an edit control in focus and a horizontal scroll bar beside it.
    sim::WindowSpec frame;
    frame.className = u"AppFrame";
    frame.style = plat::kStyleOverlappedWindow | plat::kStyleVisible;
    frame.rect = {100, 100, 900, 700};
    frame.processId = 40;
    sim::AddProcess(40, u"C:\\Program Files\\App\\App.exe");
    const plat::WindowHandle app = sim::CreateWindow(frame);
    sim::WindowSpec edit;
    edit.className = u"Edit";
    edit.style = plat::kStyleChild | plat::kStyleVisible;
    edit.rect = {0, 0, 800, 580};
    edit.parent = app;
    const plat::WindowHandle focus = sim::CreateWindow(edit);
    sim::WindowSpec bar = edit;
    bar.className = u"ScrollBar";
    bar.rect = {0, 580, 800, 600};
    sim::CreateWindow(bar);
    sim::SetForegroundWindow(focus);
    amlib::SetForegroundClass(u"AppFrame");
    plat::SetCursorPosition({400, 300});
}

// The user's rules that match none of the bench's windows: half by
// executable, half by class, so each step reads both once and compares all.
std::string HundredRulesThatMatchNothing() {
    std::string json = "[";
    for (int i = 0; i < 100; ++i) {
        if (i) json += ",";
        json += i % 2 ? R"({"app": "program)" + std::to_string(i) + R"(.exe", "action": "horizontalWheel"})"
                      : R"({"class": "Class)" + std::to_string(i) + R"(", "match": "prefix", "action": "ctrlWheel"})";
    }
    return json + "]";
}

void MeasureTiltToScrollMessage(benchmark::State& state) {
    SetUpOnce();
    plat::RawInputBlock block;
    block.type = plat::RawInputType::Mouse;
    block.device = g_mouse;
    block.mouse.buttonFlags = plat::kRawHWheel;
    std::vector<double> micros;
    micros.reserve(1 << 16);
    std::int16_t delta = 120;
    for (auto _ : state) {
        const std::size_t target = sim::PostedCount() + 2;  // the line step and the end-scroll
        block.mouse.buttonData = delta = static_cast<std::int16_t>(-delta);
        const auto t0 = std::chrono::steady_clock::now();
        amlib::DispatchRawBlock(block);
        if (!sim::WaitForPostedCount(target - 1, 5000)) {
            state.SkipWithError("no scroll message within 5 s");
            break;
        }
        const auto t1 = std::chrono::steady_clock::now();
        const double us = std::chrono::duration<double, std::micro>(t1 - t0).count();
        micros.push_back(us);
        state.SetIterationTime(us / 1e6);
        sim::WaitForPostedCount(target, 5000);  // the end-scroll, outside the measured time
    }
    if (micros.empty()) return;
    std::sort(micros.begin(), micros.end());
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
    state.counters["steps"] = static_cast<double>(micros.size());
}
void BM_TiltToScrollMessage(benchmark::State& state) {
    AM_SetScrollRules(nullptr, nullptr, 0);
    MeasureTiltToScrollMessage(state);
}
BENCHMARK(BM_TiltToScrollMessage)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// The same road with 100 user rules tried before the built-in rows.
void BM_TiltToScrollMessageWith100UserRules(benchmark::State& state) {
    const std::string rules = HundredRulesThatMatchNothing();
    char error[200];
    if (AM_SetScrollRules(rules.c_str(), error, sizeof error) != 1) {
        state.SkipWithError(error);
        return;
    }
    MeasureTiltToScrollMessage(state);
    AM_SetScrollRules(nullptr, nullptr, 0);
}
BENCHMARK(BM_TiltToScrollMessageWith100UserRules)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
