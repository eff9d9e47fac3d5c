// A macro save that has to compact a full data area, per gaming family, set
// against the protocol's own pauses: 1 ms after every ARM-line write chunk,
// 2 ms after every G4 commit. The mouse is a virtual twin that answers at
// once, so the ratio shows what the library adds (reading the table and every
// record, the transport's polls, opening the device per access, the buttons)
// on top of the waits the mouse demands; ratio_to_slept_pauses sets it
// against the pauses as long as this machine's sleeps of them really last.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "devicelib/amlib.h"
#include "devicelib/devices/identification.h"
#include "platform/platform.h"
#include "testing/virtual/family_gaming_arm.h"
#include "testing/virtual/family_gaming_g4.h"
#include "testing/virtual/twin_parts.h"
#include "testing/virtual/virtual_bus.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Family {
    const char* name;
    std::uint32_t type;
    std::uint32_t table, data, end;  // macro table, data area start and end
    unsigned pauseMs;                // after each write chunk
};

const Family kFamilies[] = {
    {"family 3 (ARM)", 3, 832, 1360, 16384, 1},
    {"family 4 (8-bit)", 4, 672, 1200, 8192, 1},
    {"family 5 (G4)", 5, 512, 1024, 65534, 2},
};

constexpr int kRecords = 79;  // every slot but the one the save takes
constexpr std::uint32_t kGap = 32;
constexpr std::uint32_t kNewTotal = 2000;  // larger than any gap, smaller than the free bytes in all

struct Rig {
    std::uint32_t uid = 0;
    std::shared_ptr<vdev::FeatureDevice> device;
    vdev::GamingEeprom* eeprom = nullptr;
    Bytes fragmented;  // the EEPROM before each save
};

// 79 records of equal length, each followed by a 32-byte gap: the free bytes
// add up to more than the new record needs, but no gap holds it.
Bytes Fragmented(const Family& f, std::size_t size) {
    Bytes mem(size, 0);
    const std::uint32_t record = (f.end - f.data) / kRecords - kGap;
    for (int i = 0; i < kRecords; ++i) {
        const std::uint32_t at = f.data + static_cast<std::uint32_t>(i) * (record + kGap);
        const std::uint32_t e = f.table + 4 * static_cast<std::uint32_t>(i);
        mem[e] = at & 0xFF;
        mem[e + 1] = static_cast<std::uint8_t>(at >> 8);
        mem[e + 2] = record & 0xFF;
        mem[e + 3] = static_cast<std::uint8_t>(record >> 8);
        mem[f.table + 320 + i] = 8;
        mem[at] = 32;
        mem[at + 1] = static_cast<std::uint8_t>('a' + i % 26);
        for (std::uint32_t b = 33; b < record; ++b) mem[at + b] = static_cast<std::uint8_t>(i + b);
    }
    // Profile 0's first buttons run the first records, so they move too.
    const std::uint32_t buttons = f.type == 5 ? 48 : 64, stride = f.type == 3 ? 32 : f.type == 4 ? 24 : 16;
    for (std::uint32_t k = 0; k < 4; ++k) {
        const std::uint32_t data = f.data + k * (record + kGap) + 33;
        mem[buttons + k] = 8;
        mem[buttons + stride + k] = data & 0xFF;
        mem[buttons + 2 * stride + k] = static_cast<std::uint8_t>(data >> 8);
    }
    return mem;
}

Rig& RigFor(int index) {
    static std::vector<std::unique_ptr<Rig>> rigs;
    static const bool started = [] {
        AM_SetSimpleMode(0);
        AM_InitLib(nullptr, nullptr, 0);
        return true;
    }();
    (void)started;
    if (rigs.empty()) rigs.resize(std::size(kFamilies));
    if (rigs[index]) return *rigs[index];
    const Family& f = kFamilies[index];
    auto rig = std::make_unique<Rig>();
    vdev::InterfaceSpec spec;
    if (f.type == 5) {
        auto twin = std::make_shared<vdev::GamingG4Mouse>(vdev::GamingG4Mouse::Identity{});
        spec = twin->Interface(0x1a2b, 0x0505, u"9&6c0005");
        rig->eeprom = &twin->eeprom;
        rig->device = twin;
        twin->AddTo(vdev::Bus(), spec);
    } else {
        vdev::GamingArmDevice::Identity id;
        id.line = f.type == 4 ? 5 : 20;
        auto twin = std::make_shared<vdev::GamingArmDevice>(id);
        spec = twin->Interface(0x1a2b, static_cast<std::uint16_t>(0x0500 + f.type),
                               u"9&6c000" + std::u16string(1, u'0' + f.type));
        rig->eeprom = &twin->eeprom;
        rig->device = twin;
        twin->AddTo(vdev::Bus(), spec);
    }
    amlib::IdentifyPath(spec.path);
    rig->uid = AM_GetDeviceInfoByPath(reinterpret_cast<const am_wchar*>(spec.path.c_str())).uniqueId;
    rig->fragmented = Fragmented(f, rig->eeprom->Size());
    rigs[index] = std::move(rig);
    return *rigs[index];
}

int WriteChunks(const Family& f, const std::vector<Bytes>& commands) {
    int n = 0;
    for (const Bytes& c : commands)
        n += f.type == 5 ? (c[1] == 0x05 && c[2] == 0x02) : f.type == 4 ? (c[1] == 0x01 && c[2] == 0x03) : c[1] == 0x03;
    return n;
}

void BM_CompactingSave(benchmark::State& state) {
    const int index = static_cast<int>(state.range(0));
    const Family& f = kFamilies[index];
    Rig& rig = RigFor(index);
    state.SetLabel(f.name);
    const Bytes data(kNewTotal - 33, 0x5A);
    AM_GAMING_MACRO_DEF def{};
    std::memcpy(def.name, "bench", 5);
    def.mode = 9;
    def.dataLength = static_cast<std::uint32_t>(data.size());
    def.data = const_cast<unsigned char*>(data.data());
    // What one pause really takes here: the system's sleep overshoots a
    // millisecond by a share that depends on the machine's load.
    const auto calStart = std::chrono::steady_clock::now();
    constexpr int kCalibration = 50;
    for (int i = 0; i < kCalibration; ++i) plat::SleepMs(f.pauseMs);
    const double sleptPauseMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - calStart).count() / kCalibration;
    double totalMs = 0, floorMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        rig.eeprom->Put(0, rig.fragmented);
        rig.device->ClearLog();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const int r = AM_GamingSaveMacro(rig.uid, kRecords, &def, 0);
        totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (r != 1) {
            std::fprintf(stderr, "%s: result %d\n", f.name, r);
            state.SkipWithError("the save failed");
            break;
        }
        state.PauseTiming();
        floorMs += WriteChunks(f, rig.device->Commands()) * static_cast<double>(f.pauseMs);
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["save_ms"] = totalMs / n;
    state.counters["pauses_ms"] = floorMs / n;
    if (floorMs > 0) {
        state.counters["ratio_to_pauses"] = totalMs / floorMs;
        // Against the pauses as this machine sleeps them.
        state.counters["ratio_to_slept_pauses"] = totalMs / (floorMs / f.pauseMs * sleptPauseMs);
    }
}

BENCHMARK(BM_CompactingSave)->DenseRange(0, 2)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
