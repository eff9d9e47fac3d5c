// One command round trip per family against a virtual device that answers at
// once, set against the protocol's own sleep floor: the wait between sending
// and the first reply read that the caller asks for (FAMI: between its write
// and read). A ratio near 1 means the transport adds little beyond the waits
// the protocol prescribes; the "no sleep" runs show that overhead alone.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "devicelib/amlib.h"
#include "devicelib/devices/ait/ait_framing.h"
#include "devicelib/devices/feature_transport.h"
#include "devicelib/devices/file_transports.h"
#include "devicelib/devices/gaming_arm/gaming_arm_framing.h"
#include "devicelib/devices/gaming_g4/gaming_g4_framing.h"
#include "devicelib/devices/muchip/muchip_transport.h"
#include "devicelib/devices/insert.h"
#include "devicelib/devices/open_device.h"
#include "devicelib/devices/par2403/par2403_framing.h"
#include "devicelib/devices/par2801/par2801_framing.h"
#include "devicelib/util/text.h"
#include "testing/virtual/family_ait.h"
#include "testing/virtual/family_gaming_arm.h"
#include "testing/virtual/family_gaming_g4.h"
#include "testing/virtual/family_par2403.h"
#include "testing/virtual/family_par2801.h"
#include "testing/virtual/family_muchip.h"
#include "testing/virtual/feature_device.h"
#include "testing/virtual/virtual_bus.h"

namespace {

constexpr unsigned kWaitMs = 2;  // the caller's wait before the reply

struct Family {
    const char* name;
    vdev::WireFormat wire;
    const amlib::Framing* framing;  // null: a file-style family
    bool waits;                     // the caller's wait is part of the floor
};

const Family kFamilies[] = {
    {"AIT", vdev::wire::kAit, &amlib::framing::kAit, true},
    {"gaming_8bit", vdev::wire::kGaming8Bit, &amlib::framing::kGaming8Bit, true},
    {"gaming_ARM", vdev::wire::kGamingArm, &amlib::framing::kGamingArm, true},
    {"gaming_G4", vdev::wire::kGamingG4, &amlib::framing::kGamingG4, true},
    {"PAR2403", vdev::wire::kPar2403, &amlib::framing::kPar2403, false},  // a budget, not a wait
    {"PAR2801", vdev::wire::kPar2801, &amlib::framing::kPar2801, true},
    {"FAMI", vdev::wire::kFami, nullptr, true},
    {"Muchip", vdev::wire::kMuchip, nullptr, false},
};

std::u16string PathOf(int family) {
    return vdev::HidPath(0x1a2b, static_cast<std::uint16_t>(0x4000 + family), u"9&be4c");
}

void SetUpOnce() {
    static const bool done = [] {
        AM_SetSimpleMode(0);
        AM_InitLib(nullptr, nullptr, 0);
        for (int i = 0; i < static_cast<int>(std::size(kFamilies)); ++i) {
            auto dev = std::make_shared<vdev::LoopbackDevice>(kFamilies[i].wire);
            vdev::InterfaceSpec spec = vdev::FeatureInterface(0x1a2b, static_cast<std::uint16_t>(0x4000 + i),
                                                              u"9&be4c", kFamilies[i].wire);
            dev->AddTo(vdev::Bus(), std::move(spec));
            AM_ITEM_DEF rec{};
            rec.type = 7;
            amlib::CopyToField(rec.path, PathOf(i));
            amlib::InsertDevice(rec);  // FAMI addresses its device by index
        }
        return true;
    }();
    (void)done;
}

void BM_RoundTrip(benchmark::State& state) {
    SetUpOnce();
    const int index = static_cast<int>(state.range(0));
    const bool noSleep = state.range(1) != 0;
    const Family& f = kFamilies[index];
    state.SetLabel(std::string(f.name) + (noSleep ? " no sleep" : ""));
    const bool file = f.framing == nullptr;
    amlib::OpenedDevice dev(PathOf(index), file ? amlib::DeviceMode::ReadWrite : amlib::DeviceMode::Query);
    std::vector<std::uint8_t> request(65, 0), reply(65, 0);
    request[1] = 0x21;
    // FAMI has no bit to skip its wait: its "no sleep" run asks for 0 ms.
    // PAR2403's wait is a budget that only a busy device uses up: a roomy one,
    // so that a descheduled moment between send and read is not a time-out.
    const unsigned ms = f.framing == &amlib::framing::kPar2403 ? 50 : noSleep && file ? 0 : kWaitMs;
    const std::uint32_t flags = noSleep ? amlib::kNoReplySleep : 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        int r = 0;
        if (f.framing) {
            r = amlib::SendFeatureCommand(dev.get(), *f.framing, request, reply, ms, flags);
        } else if (f.wire.length == amlib::kFamiReportLength) {
            r = amlib::FamiSendCommand(index, request, reply, ms, 0);
        } else {
            r = amlib::MuchipSendCommand(dev.get(), std::span(request).first(16), std::span(reply).first(16), true);
        }
        if (r != 1) {
            std::fprintf(stderr, "%s: result %d\n", f.name, r);
            state.SkipWithError("the round trip failed");
            break;
        }
        benchmark::DoNotOptimize(reply.data());
    }
    const double perCallMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
        static_cast<double>(state.iterations());
    const double floorMs = f.waits && !noSleep ? kWaitMs : 0.0;
    state.counters["floor_ms"] = floorMs;
    state.counters["per_call_ms"] = perCallMs;
    if (floorMs > 0) state.counters["ratio_to_floor"] = perCallMs / floorMs;
}

void Families(benchmark::internal::Benchmark* b) {
    for (int i = 0; i < static_cast<int>(std::size(kFamilies)); ++i) {
        b->Args({i, 0});
        b->Args({i, 1});
    }
}

BENCHMARK(BM_RoundTrip)->Apply(Families)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
