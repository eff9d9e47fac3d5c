/*
 * Builds and lists one device record per detected interface. RunDetector zeroes a record and calls
 * Identify, which opens the path, applies the optional filter pre-check, fills in type, path,
 * vendor id and product id, and then hands the family's body a Probe. An accepted record is
 * inserted after Identify returns; any other outcome frees the record's buffers and passes the
 * path on. The other functions are helpers that family bodies call: string readers, a random
 * delay, buffer allocation and a path lookup by unique id under the list lock.
 */
#include "devicelib/devices/family_common.h"

#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <random>
#include <thread>

#include "devicelib/core/library_state.h"
#include "devicelib/devices/device_list.h"
#include "devicelib/devices/insert.h"
#include "devicelib/util/text.h"
#include "platform/platform.h"

namespace amlib::family {
namespace {

// Runs the body on the opened interface; false passes.
bool Identify(const DetectorSpec& spec, const std::u16string& path, DetectBody body, AM_ITEM_DEF& rec) {
    OpenedDevice dev(path, spec.mode);
    if (!dev) return false;
    // The pre-check runs only after the open succeeds, so a path that cannot be opened is passed
    // on without consulting the filter list.
    if (spec.preCheckKind != kNoPreCheck && !FilterHasKind(spec.preCheckKind)) return false;
    rec.type = spec.type;
    CopyToField(rec.path, path);
    Probe probe{dev.get(), {}, {}, path};
    plat::HidBus& bus = plat::ActiveHidBus();
    // Both caps and attributes must be read before the body runs, because the body relies on
    // probe.caps and probe.attrs and the record takes its ids from attrs.
    if (!bus.GetCaps(probe.h, probe.caps) || !bus.GetAttributes(probe.h, probe.attrs)) return false;
    rec.vendorId = probe.attrs.vendorId;
    rec.productId = probe.attrs.productId;
    return body(probe, rec) == Verdict::Accept;
}

}  // namespace

int RunDetector(const DetectorSpec& spec, const std::u16string& path, DetectBody body) {
    AM_ITEM_DEF rec;
    // Zeroing first means any buffer the body never allocated is still null when FreeDeviceBuffers
    // runs on the pass path.
    std::memset(&rec, 0, sizeof rec);
    bool accepted = false;
    try {
        accepted = Identify(spec, path, body, rec);
    } catch (...) {
        accepted = false;  // a device that breaks a string or an allocation is passed on
    }
    // A record that is passed on is never inserted, so whatever the body allocated, for example
    // through AllocateBuffers, has to be released here.
    if (!accepted) {
        FreeDeviceBuffers(rec);
        return 1;
    }
    InsertDevice(rec);
    return 0;
}

void ReadProductString(const Probe& p, AM_ITEM_DEF& rec) {
    plat::HidBus& bus = plat::ActiveHidBus();
    ReadStringField(rec.productString, [&](char16_t* b, std::size_t n) { return bus.GetProductString(p.h, b, n); });
}

void ReadManufacturerString(const Probe& p, AM_ITEM_DEF& rec) {
    plat::HidBus& bus = plat::ActiveHidBus();
    ReadStringField(rec.manufacturerString,
                    [&](char16_t* b, std::size_t n) { return bus.GetManufacturerString(p.h, b, n); });
}

bool ReadIndexedString(const Probe& p, std::uint32_t index, std::size_t bytes, std::vector<std::uint8_t>& out) {
    out.assign(bytes, 0);
    return plat::ActiveHidBus().GetIndexedString(p.h, index, out.data(), out.size());
}

std::u16string WidenBytes(const std::uint8_t* bytes, std::size_t n) {
    std::u16string out;
    // Each byte becomes one UTF-16 unit. For example, bytes 'A','B',0,'C' with n=4 give "AB".
    for (std::size_t i = 0; i < n && bytes[i]; ++i) out.push_back(bytes[i]);
    return out;
}

void SleepRandomMs(std::uint32_t from, std::uint32_t to) {
    // Seeding each thread from the clock XOR its id gives concurrent identification threads
    // different delays.
    thread_local std::minstd_rand rng(static_cast<unsigned>(
        std::chrono::steady_clock::now().time_since_epoch().count() ^
        std::hash<std::thread::id>{}(std::this_thread::get_id())));
    // The range is inclusive and expects to >= from. For from=10 and to=20, rng()%11 yields 0 to
    // 10, so the sleep is 10 to 20 ms.
    plat::SleepMs(from + static_cast<std::uint32_t>(rng() % (to - from + 1)));
}

void AllocateBuffers(AM_ITEM_DEF& rec, std::size_t bytesAB, std::size_t scratchBytes) {
    if (bytesAB) {
        rec.bufferA = new unsigned char[bytesAB]();
        rec.bufferB = new unsigned char[bytesAB]();
    }
    if (scratchBytes) rec.scratch = new unsigned char[scratchBytes]();
}

bool PathOfUniqueId(std::uint32_t uniqueId, std::u16string& path) {
    DeviceLists& l = Lists();
    std::lock_guard<std::mutex> lock(l.lock);
    // The device list is searched before the logic records. The lock stays held until the path has
    // been copied out of the record, and an empty path still returns false.
    const AM_ITEM_DEF* rec = FindDeviceByUniqueIdLocked(uniqueId);
    if (!rec) rec = FindLogicByUniqueIdLocked(uniqueId);
    if (!rec) return false;
    path = FieldText(rec->path);
    return !path.empty();
}

}  // namespace amlib::family
