// Per vendor report with 64 devices listed: decode, device look-up and
// accumulate, against the goal of 1.25 us (1 % of an 8 kHz device's 125 us
// interval). And both path look-ups by the index against the scan they
// replace, in their worst cases (the last listed device, and a miss that
// falls back to the container id).
#include <benchmark/benchmark.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "devicelib/core/library_state.h"
#include "devicelib/core/raw_input.h"
#include "devicelib/core/report_decoder.h"
#include "devicelib/core/scroll_worker.h"
#include "devicelib/devices/container_ids.h"
#include "devicelib/devices/device_list.h"
#include "devicelib/util/text.h"
#include "platform/sim/sim_model.h"
#include "testing/list_records.h"

namespace {

constexpr int kDevices = 64;
const std::u16string kGuid = u"#{4d1e55b2-f16f-11cf-88cb-001111000030}";

std::vector<std::u16string> g_paths;

std::u16string Hex4(int v) {
    static const char16_t digits[] = u"0123456789ABCDEF";
    std::u16string s;
    for (int shift = 12; shift >= 0; shift -= 4) s.push_back(digits[(v >> shift) & 15]);
    return s;
}

// 64 receivers, each with two paired transmitters, as the system names them.
void SetUpOnce() {
    if (!g_paths.empty()) return;
    std::lock_guard<std::mutex> lock(amlib::Lists().lock);
    for (int i = 0; i < kDevices; ++i) {
        const std::u16string path = u"\\\\?\\HID#VID_248A&PID_" + Hex4(0x5B00 + i) + u"&MI_02&Col01#7&" +
                                    Hex4(0x1000 + 37 * i) + u"a1b&0&0000" + kGuid;
        g_paths.push_back(path);  // the raw-input name
        AM_ITEM_DEF rec;
        std::memset(&rec, 0, sizeof rec);
        rec.type = 2;
        rec.uniqueId = static_cast<std::uint32_t>(10 * (i + 1));
        rec.slots[1].bytes[0] = rec.slots[2].bytes[0] = 1;
        // Stored as the enumeration reports it, in lower case.
        amlib::CopyToField(rec.path, amlib::ToLower(path));
        testing_support::ListWithLogicLocked(rec);
        amlib::SetContainerId(amlib::ToLower(path), u"{container-" + Hex4(i) + u"}");
    }
    amlib::NoteDevicesChangedLocked();
}

void AMLIB_CALL IgnoreEvent(AM_CALLBACK_EVENT) {}

std::vector<std::uint8_t> Checked(std::vector<std::uint8_t> r) {
    std::uint8_t x = 0;
    for (std::size_t i = 1; i + 1 < r.size(); ++i) x ^= r[i];
    r.back() = x;
    return r;
}

// A transmitter's thumb-wheel step from the last listed receiver: look-up,
// record update under the lock, interlocked add, worker wake-up.
void BM_ThumbWheelReport64(benchmark::State& state) {
    SetUpOnce();
    // Arg 0 runs before the scroll worker exists (no wake-up to pay for);
    // arg 1 wakes the worker after each step, as the library does.
    if (state.range(0) == 1) amlib::StartScrollWorkerOnce();
    std::vector<std::uint8_t> r(33, 0);
    r[1] = 0xFD;
    r[2] = 0x20 | 0x0E;
    r[6] = 2;
    // Back and forth, so the accumulator stays small.
    r[7] = 1;
    const std::vector<std::uint8_t> forth = Checked(r);
    r[7] = 0xFF;
    const std::vector<std::uint8_t> back = Checked(r);
    const std::u16string path = amlib::ToLower(g_paths.back());
    bool odd = false;
    for (auto _ : state) {
        amlib::DecodeVendorReport((odd = !odd) ? forth : back, path);
    }
}
BENCHMARK(BM_ThumbWheelReport64)->Arg(0)->Arg(1)->Unit(benchmark::kNanosecond);

// The same step from the block on: the device name from the platform too.
void BM_ThumbWheelBlock64(benchmark::State& state) {
    SetUpOnce();
    amlib::StartScrollWorkerOnce();
    plat::RawInputBlock block;
    block.type = plat::RawInputType::Hid;
    block.device = sim::AddRawInputDevice({plat::RawInputType::Hid, amlib::ToLower(g_paths.back()), 0xFF29, 1});
    block.hidReportSize = 33;
    block.hidReportCount = 1;
    block.hidData.assign(33, 0);
    block.hidData[1] = 0xFD;
    block.hidData[2] = 0x20 | 0x0E;
    block.hidData[6] = 2;
    block.hidData[7] = 1;
    const std::vector<std::uint8_t> forth = Checked(block.hidData);
    block.hidData[7] = 0xFF;
    const std::vector<std::uint8_t> back = Checked(block.hidData);
    plat::RawInputBlock other = block;
    block.hidData = forth;
    other.hidData = back;
    bool odd = false;
    for (auto _ : state) {
        amlib::DispatchRawBlock((odd = !odd) ? block : other);
    }
}
BENCHMARK(BM_ThumbWheelBlock64)->Unit(benchmark::kNanosecond);

// Transmitter buttons that change every time, with a client set: look-up,
// trigger input, matcher.
void BM_TransmitterButtons64(benchmark::State& state) {
    SetUpOnce();
    amlib::State().callback.store(IgnoreEvent);
    std::vector<std::uint8_t> r(33, 0);
    r[1] = 0xFD;
    r[2] = 0x20 | 0x0E;
    r[6] = 1;
    const std::vector<std::uint8_t> up = Checked(r);
    r[7] = 1;
    const std::vector<std::uint8_t> down = Checked(r);
    const std::u16string path = amlib::ToLower(g_paths.back());
    bool odd = false;
    for (auto _ : state) {
        amlib::DecodeVendorReport((odd = !odd) ? down : up, path);
    }
    amlib::State().callback.store(nullptr);
}
BENCHMARK(BM_TransmitterButtons64)->Unit(benchmark::kNanosecond);

template <bool Indexed>
void BM_ExactPath64(benchmark::State& state) {
    SetUpOnce();
    const std::u16string path = amlib::ToLower(g_paths.back());
    for (auto _ : state) {
        std::lock_guard<std::mutex> lock(amlib::Lists().lock);
        const AM_ITEM_DEF* rec =
            Indexed ? amlib::FindBySamePathLocked(path) : amlib::FindBySamePathScanLocked(path);
        benchmark::DoNotOptimize(rec);
    }
}
BENCHMARK(BM_ExactPath64<true>)->Name("BM_ExactPath64/index")->Unit(benchmark::kNanosecond);
BENCHMARK(BM_ExactPath64<false>)->Name("BM_ExactPath64/scan")->Unit(benchmark::kNanosecond);

// 0: another collection of the last device (found by key); 1: a path whose
// key matches nothing but whose container id is the last device's.
std::u16string Query(int which) {
    if (which == 0) {
        std::u16string p = g_paths.back();
        p.replace(p.find(u"Col01"), 5, u"Col02");
        p.replace(p.find(u"&0000#"), 6, u"&0001#");
        return p;
    }
    const std::u16string p = u"\\\\?\\HID#VID_248A&PID_FFFF&MI_03#9&ffffffff&0&0000" + kGuid;
    amlib::SetContainerId(p, u"{container-" + Hex4(kDevices - 1) + u"}");
    return p;
}

template <bool Indexed>
void BM_FindByPath64(benchmark::State& state) {
    SetUpOnce();
    const std::u16string path = Query(static_cast<int>(state.range(0)));
    const std::uint32_t want = 10 * kDevices;
    for (auto _ : state) {
        std::lock_guard<std::mutex> lock(amlib::Lists().lock);
        const AM_ITEM_DEF* rec = Indexed ? amlib::FindByPathLocked(path.c_str(), 0)
                                         : amlib::FindByPathScanLocked(path.c_str(), 0);
        if (!rec || rec->uniqueId != want) state.SkipWithError("wrong device");
        benchmark::DoNotOptimize(rec);
    }
}
BENCHMARK(BM_FindByPath64<true>)->Name("BM_FindByPath64/index")->Arg(0)->Arg(1)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_FindByPath64<false>)->Name("BM_FindByPath64/scan")->Arg(0)->Arg(1)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
