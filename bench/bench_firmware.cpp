// Each firmware upgrade against a virtual device that answers at once, set
// against the protocol's own sleep floor (the sum of the waits the upgrade
// prescribes). A ratio near 1 means the upgrade spends its time in those
// waits and adds little of its own.
//   PAR2801: 150 ms after update mode, 600 ms after the erase word, 1 ms
//            after every 16-byte write, 100 ms before and 500 ms after the close
//   PAR2403 receiver: 200 ms after the start, 1000 ms before the restart
//   PAR2403 transmitter: 1000 ms before the lock request
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>

#include "devicelib/amlib.h"
#include "devicelib/devices/identification.h"
#include "testing/virtual/family_par2403.h"
#include "testing/virtual/family_par2801.h"
#include "testing/virtual/firmware_images.h"
#include "testing/virtual/virtual_bus.h"

namespace {

constexpr std::size_t kImageBytes = 4000;

struct Rig {
    std::uint32_t par2801 = 0, receiver = 0;
};

std::uint32_t Identify(std::shared_ptr<vdev::FeatureDevice> dev, vdev::InterfaceSpec spec) {
    const std::u16string path = spec.path;
    dev->AddTo(vdev::Bus(), std::move(spec));
    amlib::IdentifyPath(path);
    return AM_GetDeviceInfoByPath(reinterpret_cast<const am_wchar*>(path.c_str())).uniqueId;
}

const Rig& SetUpOnce() {
    static const Rig rig = [] {
        Rig r;
        AM_SetSimpleMode(0);
        AM_InitLib(nullptr, nullptr, 0);
        vdev::Par2801Device::Identity p;
        p.kind = 0x40;  // type 12
        auto par2801 = std::make_shared<vdev::Par2801Device>(p);
        r.par2801 = Identify(par2801, par2801->Interface(0x1a2b, 0x2800, u"9&bf01"));
        vdev::Par2403Receiver::Identity rx;
        vdev::Par2403Receiver::Transmitter t;
        t.slot = 1;
        t.bytes[6] = 6;  // its IC kind
        rx.transmitters = {t};
        auto receiver = std::make_shared<vdev::Par2403Receiver>(rx);
        r.receiver = Identify(receiver, receiver->Interface(0x1a2b, 0x2400, u"9&bf02"));
        return r;
    }();
    return rig;
}

struct Case {
    const char* name;
    std::uint8_t icKind;
    int target;  // 0 PAR2801, 1 receiver, 2 its transmitter
};
const Case kCases[] = {{"PAR2801", 2, 0}, {"PAR2403 receiver", 4, 1}, {"PAR2403 transmitter", 6, 2}};

double FloorMs(int target, std::size_t size) {
    if (target == 1) return 200 + 1000;
    if (target == 2) return 1000;
    std::size_t writes = 0;
    for (std::size_t at = 0; at < size; at += 1792) writes += (std::min<std::size_t>(1792, size - at) + 15) / 16;
    return 150 + 600 + static_cast<double>(writes) + 100 + 500;
}

void BM_Upgrade(benchmark::State& state) {
    const Rig& rig = SetUpOnce();
    const Case& c = kCases[state.range(0)];
    state.SetLabel(c.name);
    const std::uint32_t uid = c.target == 0 ? rig.par2801 : c.target == 1 ? rig.receiver : rig.receiver + 1;
    vdev::ImageSpec spec;
    spec.size = kImageBytes;
    spec.icKind = c.icKind;
    spec.version = 200;  // newer than any twin: no question
    const std::vector<std::uint8_t> image = vdev::BuildImage(spec);
    const AM_OP_FIRMWARE_DATA op = AM_GetDeviceInfoByUinqueID(uid).ops.firmwareData;
    if (!op) {
        state.SkipWithError("no firmware operation");
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const int r = op(uid, image.data(), static_cast<int>(image.size()), 1, 0);
        if (r != 1) {
            std::fprintf(stderr, "%s: result %d\n", c.name, r);
            state.SkipWithError("the upgrade failed");
            break;
        }
    }
    const double perRunMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
                            static_cast<double>(state.iterations());
    const double floorMs = FloorMs(c.target, image.size());
    state.counters["floor_ms"] = floorMs;
    state.counters["per_run_ms"] = perRunMs;
    state.counters["ratio_to_floor"] = perRunMs / floorMs;
}

BENCHMARK(BM_Upgrade)->DenseRange(0, 2)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
