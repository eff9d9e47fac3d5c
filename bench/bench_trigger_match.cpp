// The trigger matcher on the message-window thread's path: one button change
// against a table of N bindings, the match being the last one (action 0, so
// nothing is injected) or none at all.
#include <benchmark/benchmark.h>

#include <cstring>

#include "devicelib/amlib.h"
#include "devicelib/core/library_state.h"
#include "devicelib/core/trigger_input.h"
#include "devicelib/devices/trigger_bindings.h"

namespace {

void AMLIB_CALL NoClient(AM_CALLBACK_EVENT) {}

void FillTable(int n) {
    amlib::TriggerTable& t = amlib::Triggers();
    std::lock_guard<std::mutex> lock(t.lock);
    t.bindings.clear();
    for (int i = 0; i < n; ++i) {
        AM_TRIGGER_DEF b;
        std::memset(&b, 0, sizeof b);
        b.buttonMask = 1;
        b.code3 = static_cast<std::uint16_t>(i);  // one model each; the input's is the last
        b.vendorId = 0x1a2b;
        b.productId = 0x0A00;
        t.bindings.push_back(b);
    }
}

amlib::TriggerInput Input(std::uint16_t code3) {
    amlib::TriggerInput in;
    in.deviceButtons = 1;
    in.deviceChanged = 1;
    in.code3 = code3;
    in.vendorId = 0x1a2b;
    in.productId = 0x0A00;
    return in;
}

void BM_MatchLastBinding(benchmark::State& state) {
    amlib::State().callback.store(NoClient);
    const int n = static_cast<int>(state.range(0));
    FillTable(n);
    const amlib::TriggerInput in = Input(static_cast<std::uint16_t>(n - 1));
    for (auto _ : state) benchmark::DoNotOptimize(amlib::MatchTrigger(in));
}
BENCHMARK(BM_MatchLastBinding)->Arg(1)->Arg(16)->Arg(128);

void BM_MatchNothing(benchmark::State& state) {
    amlib::State().callback.store(NoClient);
    FillTable(static_cast<int>(state.range(0)));
    const amlib::TriggerInput in = Input(0xFFFF);
    for (auto _ : state) benchmark::DoNotOptimize(amlib::MatchTrigger(in));
}
BENCHMARK(BM_MatchNothing)->Arg(16)->Arg(128);

}  // namespace

BENCHMARK_MAIN();
