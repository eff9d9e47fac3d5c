// The enumeration pass over 64 virtual interfaces, each of which answers
// late, against the time of one identification alone: a pass that takes
// about as long as the slowest single identification identified them in
// parallel. And the path lookup with 64 devices listed.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "devicelib/amlib.h"
#include "devicelib/devices/device_list.h"
#include "devicelib/devices/enumeration.h"
#include "devicelib/devices/identification.h"
#include "devicelib/util/text.h"
#include "testing/virtual/device_models.h"
#include "testing/virtual/virtual_bus.h"

namespace {

constexpr int kInterfaces = 64;
constexpr std::uint32_t kAnswerDelayMs = 5;  // per request of the detector

std::vector<std::u16string> g_paths;

void SetUpOnce() {
    if (!g_paths.empty()) return;
    AM_SetSimpleMode(0);
    AM_InitLib(nullptr, nullptr, 0);
    for (int i = 0; i < kInterfaces; ++i) {
        vdev::PhysicalDevice dev;
        dev.productId = static_cast<std::uint16_t>(i + 1);
        dev.instance = u"7&" + amlib::FromAscii(std::to_string(1000 + i).c_str());
        dev.containerId = u"{" + dev.instance + u"}";
        vdev::Bus().Add(vdev::MouseCollection(dev, 1)).answerDelayMs = kAnswerDelayMs;
        g_paths.push_back(dev.PathOf(1));
    }
}

void BM_IdentifyOneInterface(benchmark::State& state) {
    SetUpOnce();
    for (auto _ : state) {
        state.PauseTiming();
        amlib::ClearLists();
        state.ResumeTiming();
        benchmark::DoNotOptimize(amlib::IdentifyPath(g_paths[0]));
    }
}
BENCHMARK(BM_IdentifyOneInterface)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EnumerationPass64(benchmark::State& state) {
    SetUpOnce();
    for (auto _ : state) {
        const int count = amlib::RunEnumerationPass();
        if (count != kInterfaces) state.SkipWithError("not every interface was listed");
    }
    state.counters["interfaces"] = kInterfaces;
}
BENCHMARK(BM_EnumerationPass64)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GetDeviceInfoByPath64(benchmark::State& state) {
    SetUpOnce();
    if (amlib::RunEnumerationPass() != kInterfaces) state.SkipWithError("list not filled");
    // The last listed device's raw-input name: the lookup walks the whole list.
    const AM_ITEM_DEF last = AM_GetDeviceInfoByIndex(kInterfaces - 1);
    const std::u16string path = vdev::RawInputStyle(amlib::FieldText(last.path));
    for (auto _ : state) {
        const AM_ITEM_DEF rec = AM_GetDeviceInfoByPath(reinterpret_cast<const am_wchar*>(path.c_str()));
        if (rec.uniqueId != last.uniqueId) state.SkipWithError("wrong device");
        benchmark::DoNotOptimize(rec.uniqueId);
    }
}
BENCHMARK(BM_GetDeviceInfoByPath64)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
