// What every family detector shares: the common steps around a family's own
// checks (open, filter pre-check, a zeroed record with type and path, caps and
// ids, close, insert), and small readers of device strings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "devicelib/amlib.h"
#include "devicelib/devices/open_device.h"
#include "platform/hidbus.h"

// A family's operation table names only the entries the family has, with
// designated initializers; every other entry is null by the language's rule.
#if defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif

namespace amlib::family {

constexpr int kNoPreCheck = -1;

// One interface as the family checks see it, opened for the detector.
struct Probe {
    plat::HidHandle h = nullptr;
    plat::HidCaps caps;
    plat::HidAttributes attrs;
    const std::u16string& path;
};

enum class Verdict { Pass, Accept };
using DetectBody = Verdict (*)(Probe& probe, AM_ITEM_DEF& rec);

struct DetectorSpec {
    std::uint32_t type;  // the record's type before the family refines it
    int preCheckKind;    // filter kind the filter list must carry, or kNoPreCheck
    DeviceMode mode;
};

// Runs the common steps around `body`. A failed call, a missing signature, a
// refused filter test or an exception inside the body passes the path on
// (result 1) and frees what the record owned; the handle is always closed
// before the record is inserted (result 0).
int RunDetector(const DetectorSpec& spec, const std::u16string& path, DetectBody body);

// HidD_GetProductString into `productString` (128 bytes) and
// HidD_GetManufacturerString into `manufacturerString` (64 bytes); a string
// the device does not give stays empty.
void ReadProductString(const Probe& p, AM_ITEM_DEF& rec);
void ReadManufacturerString(const Probe& p, AM_ITEM_DEF& rec);

// Indexed string `index` read raw into a zero-filled buffer of `bytes` bytes;
// false when the device does not give it.
bool ReadIndexedString(const Probe& p, std::uint32_t index, std::size_t bytes, std::vector<std::uint8_t>& out);

// 8-bit text from `bytes`, up to its first zero or the end, widened.
std::u16string WidenBytes(const std::uint8_t* bytes, std::size_t n);

// Spreads the vendor queries of identification threads that run at once.
void SleepRandomMs(std::uint32_t from, std::uint32_t to);

// Allocates the record's zero-filled working buffers (0 leaves one out).
void AllocateBuffers(AM_ITEM_DEF& rec, std::size_t bytesAB, std::size_t scratchBytes);

// The path of the listed device, or of the logic record, with this unique id.
bool PathOfUniqueId(std::uint32_t uniqueId, std::u16string& path);

}  // namespace amlib::family
