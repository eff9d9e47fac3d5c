// The path index of the device list (internal to the device list's sources).
//
// Both path lookups used to scan every record, and every vendor report and
// every tilt paid for the scan. The index answers exactly what the scans
// answer (paths compared without regard to case, as Windows does); it lives with the list, is guarded by the device list lock, and is
// rebuilt on the first lookup after a change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "devicelib/devices/device_list.h"

namespace amlib {

// Length of the text, from a "#" of a stored path, under which the index files
// the record. A lookup key always starts with "#"; a key shorter than this
// falls back to the scan.
constexpr std::size_t kIndexSegmentChars = 8;

struct PathIndex {
    // What the list part was built from.
    std::uint64_t generation = ~std::uint64_t{0};
    std::size_t size = ~std::size_t{0};
    // Case-folded stored path (PathKey) -> first position in the list.
    std::unordered_map<std::u16string, std::size_t> exact;
    // kIndexSegmentChars of the lower-case stored path from each "#" at
    // position 2 or more -> positions of the records that have it, ascending.
    std::unordered_map<std::u16string, std::vector<std::size_t>> segments;

    // Logic records: unique id -> position (built with the list part, and
    // again when the logic list's size changed).
    std::size_t logicSize = ~std::size_t{0};
    std::unordered_map<std::uint32_t, std::size_t> logicById;

    // What the container part was built from (built only when a lookup needs it).
    std::uint64_t containerGeneration = ~std::uint64_t{0};
    std::uint64_t containerVersion = ~std::uint64_t{0};
    // Container id of a stored path (looked up case-folded, as the map's keys are) -> first position.
    std::unordered_map<std::u16string, std::size_t> firstByContainer;
};

// The index, brought up to date with the list. The caller holds the lock.
PathIndex& ListIndexLocked();
// The logic record with this unique id, like FindLogicByUniqueIdLocked but
// without a walk over the logic list. Only for callers that really hold the
// lock: it may rebuild the index.
AM_ITEM_DEF* FindLogicByUniqueIdIndexedLocked(std::uint32_t uniqueId);

// The first position whose stored path maps to this container id, or npos.
// The caller holds the lock.
std::size_t FirstWithContainerLocked(const std::u16string& containerId);

}  // namespace amlib
