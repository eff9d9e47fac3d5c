// An enumeration pass over 64 interfaces of mixed chip families against the
// slowest identification of one of them alone: identification threads run
// side by side, so a pass should take little more than its slowest member.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "devicelib/amlib.h"
#include "devicelib/devices/device_list.h"
#include "devicelib/devices/enumeration.h"
#include "devicelib/devices/identification.h"
#include "devicelib/util/text.h"
#include "testing/virtual/device_models.h"
#include "testing/virtual/twins.h"
#include "testing/virtual/virtual_bus.h"

namespace {

constexpr int kInterfaces = 64;

std::u16string Instance(int n) { return u"9&b" + amlib::FromAscii(std::to_string(1000 + n).c_str()); }

// The kinds of device on the mixed bus: one typical device of each family,
// in the list's order, then an ordinary mouse.
int Kinds() { return static_cast<int>(vdev::Twins().size()) + 1; }

// The n-th device of the mixed bus: the kinds in turn.
std::u16string PutDevice(int n) {
    using namespace vdev;
    const auto pid = static_cast<std::uint16_t>(0x100 + n);
    const std::size_t kind = static_cast<std::size_t>(n % Kinds());
    if (kind < Twins().size()) return Twins()[kind]->putTypical(Bus(), pid, Instance(n));
    PhysicalDevice mouse;
    mouse.productId = pid;
    mouse.instance = Instance(n);
    mouse.containerId = u"{" + mouse.instance + u"}";
    const InterfaceSpec spec = MouseCollection(mouse, 0);
    Bus().Add(spec);
    return spec.path;
}

std::vector<std::u16string> g_paths;

void SetUpOnce() {
    if (!g_paths.empty()) return;
    AM_SetSimpleMode(0);
    AM_InitLib(nullptr, nullptr, 0);
    for (int i = 0; i < kInterfaces; ++i) g_paths.push_back(PutDevice(i));
}

double MsOf(const std::function<void()>& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// One device of each kind (the first paths, one per kind) identified alone.
void BM_IdentifyOneOfEachKind(benchmark::State& state) {
    SetUpOnce();
    const std::u16string& path = g_paths[static_cast<std::size_t>(state.range(0))];
    for (auto _ : state) {
        state.PauseTiming();
        amlib::ClearLists();
        state.ResumeTiming();
        if (!amlib::IdentifyPath(path)) state.SkipWithError("not listed");
    }
}
BENCHMARK(BM_IdentifyOneOfEachKind)
    ->DenseRange(0, Kinds() - 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

void BM_EnumerationPass64Mixed(benchmark::State& state) {
    SetUpOnce();
    double slowest = 0;
    for (int i = 0; i < Kinds(); ++i) {
        amlib::ClearLists();
        slowest = std::max(slowest, MsOf([&] { amlib::IdentifyPath(g_paths[static_cast<std::size_t>(i)]); }));
    }
    double total = 0;
    int passes = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const int count = amlib::RunEnumerationPass();
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        ++passes;
        if (count != kInterfaces) state.SkipWithError("not every interface was listed");
    }
    state.counters["slowest_single_ms"] = slowest;
    state.counters["pass_over_slowest"] = passes ? total / passes / slowest : 0;
}
BENCHMARK(BM_EnumerationPass64Mixed)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
