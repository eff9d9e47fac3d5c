// The settings package: an encrypted zip archive whose "device.json" entries
// list the USB vendor and product ids that the tray program asks the device
// library to serve.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "devicelib/amlib.h"

namespace tray {

struct DevicePair {
    std::int32_t vendorId = 0;
    std::int32_t productId = 0;
    bool operator==(const DevicePair&) const = default;
};

// The library keeps at most this many filter entries; later pairs are dropped.
inline constexpr std::size_t kMaxDevicePairs = 200;
// A device list is a few hundred bytes. An entry that declares more is not
// read, so a broken or hostile package cannot make us allocate gigabytes.
inline constexpr std::uint64_t kMaxEntryBytes = 1u << 20;
// All matching entries together: the walk stops once this much text was read.
inline constexpr std::uint64_t kMaxTotalTextBytes = 4u << 20;
// A package file larger than this is not read at all.
inline constexpr std::size_t kMaxPackageBytes = 8u << 20;
// BINARY resource of the built-in package.
inline constexpr unsigned kPackageResourceId = 133;
extern const char kPackagePassword[];

// The pairs of one device.json text (its bytes up to the first zero),
// appended to `out` until it holds kMaxDevicePairs. A text that does not
// parse, or whose top level is not an array, adds nothing.
void AppendDeviceJsonPairs(std::span<const std::uint8_t> text, std::vector<DevicePair>& out);

// The pairs of every entry whose name ends in "device.json" (any case), in
// archive order. Entries that cannot be decrypted, declare more than
// kMaxEntryBytes, or whose data does not match its declared size and checksum
// add nothing.
std::vector<DevicePair> ReadPackagePairs(std::span<const std::uint8_t> archive);

// The package to read: "setting.pkg" in `moduleDirectory` when it exists;
// otherwise the built-in package (resource 133 of the program) written to
// the temporary folder as "setting.pkg". When neither works, the (missing)
// path beside the program.
std::u16string PreparePackagePath(const std::u16string& moduleDirectory);

// The whole load: the device filter list from the package that
// PreparePackagePath picks. `moduleDirectory` ends in a backslash.
std::vector<DevicePair> LoadDeviceFilterList(const std::u16string& moduleDirectory);

// Fills the library's filter table from the list (kind 254, ids, all else
// zero; the whole table is zeroed first) and returns the count to hand to
// AM_InitLib: the number of pairs, or 1 for an empty list (one all-zero
// entry).
int FillFilterTable(const std::vector<DevicePair>& pairs, AM_FILTER_DEF (&table)[kMaxDevicePairs]);

}  // namespace tray
