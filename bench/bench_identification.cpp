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
#include "testing/virtual/family_twins.h"
#include "testing/virtual/virtual_bus.h"

namespace {

constexpr int kInterfaces = 64;

std::u16string Instance(int n) { return u"9&b" + amlib::FromAscii(std::to_string(1000 + n).c_str()); }

template <typename Twin, typename Identity>
std::u16string Put(Identity id, std::uint16_t vid, std::uint16_t pid, int n) {
    auto twin = std::make_shared<Twin>(id);
    vdev::InterfaceSpec spec = twin->Interface(vid, pid, Instance(n));
    const std::u16string path = spec.path;
    twin->AddTo(vdev::Bus(), spec);
    return path;
}

// The n-th device of the mixed bus: the families in turn, and mice between.
std::u16string PutDevice(int n) {
    using namespace vdev;
    const auto pid = static_cast<std::uint16_t>(0x100 + n);
    switch (n % 11) {
        case 0: return Put<AmDevice>(AmDevice::Identity{}, 0x1a2b, pid, n);
        case 1: return Put<AitReceiver>(AitReceiver::Identity{}, 0x1a2b, pid, n);
        case 2: return Put<MosartReceiver>(MosartReceiver::Identity{true, 9, std::nullopt}, 0x056E, pid, n);
        case 3: return Put<GamingArmDevice>(GamingArmDevice::Identity{}, 0x1a2b, pid, n);
        case 4: return Put<GamingG4Mouse>(GamingG4Mouse::Identity{}, 0x1a2b, pid, n);
        case 5: return Put<Par2801Device>(Par2801Device::Identity{}, 0x1a2b, pid, n);
        case 6: return Put<Par2403Receiver>(Par2403Receiver::Identity{}, 0x1a2b, pid, n);
        case 7: return Put<BtDevice>(BtDevice::Identity{}, 0x1a2b, pid, n);
        case 8: return Put<MuchipReceiver>(MuchipReceiver::Identity{}, 0x1a2b, pid, n);
        case 9: {
            const InterfaceSpec spec = FixedSerialKeyboard(0x1a2b, pid, Instance(n));
            Bus().Add(spec);
            return spec.path;
        }
        default: {
            PhysicalDevice mouse;
            mouse.productId = pid;
            mouse.instance = Instance(n);
            mouse.containerId = u"{" + mouse.instance + u"}";
            const InterfaceSpec spec = MouseCollection(mouse, 0);
            Bus().Add(spec);
            return spec.path;
        }
    }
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

// One device of each kind (the first eleven paths) identified alone.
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
BENCHMARK(BM_IdentifyOneOfEachKind)->DenseRange(0, 10)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_EnumerationPass64Mixed(benchmark::State& state) {
    SetUpOnce();
    double slowest = 0;
    for (int i = 0; i < 11; ++i) {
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
