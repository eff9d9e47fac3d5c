// Finds the listed device that owns an interface path. The several HID
// collections of one device differ only in the last two characters of their
// instance id, so the instance id without them is the key; a raw-input name
// whose key matches nothing still finds its device through the container id.
#include <cstddef>
#include <string>
#include <vector>

#include "devicelib/devices/container_ids.h"
#include "devicelib/devices/device_index.h"
#include "devicelib/devices/device_list.h"
#include "devicelib/util/text.h"

namespace amlib {
namespace {

constexpr std::size_t kMaxPathChars = 1023;  // a longer name is cut here
constexpr std::size_t kKeySearchFrom = 21;
constexpr std::size_t kKeyMinPosition = 2;
const std::u16string kNotFound = u"_NOT_FOUND_";

std::u16string ContainerIdOfPath(const std::u16string& lower) {
    std::u16string id;
    if (LookupContainerId(lower, id)) return id;
    if (LookupContainerId(lower.substr(0, lower.find(u'{')), id)) return id;
    return kNotFound;
}

// True when `key` (lower case) occurs in the stored path at a position of 2
// or more; stored paths may carry upper-case letters.
template <std::size_t N>
bool StoredPathContains(const am_wchar (&path)[N], const std::u16string& key) {
    const std::size_t len = BoundedLength(reinterpret_cast<const char16_t*>(path), N);
    if (key.empty() || len < key.size()) return false;
    for (std::size_t pos = kKeyMinPosition; pos + key.size() <= len; ++pos) {
        std::size_t i = 0;
        while (i < key.size() && LowerChar(static_cast<char16_t>(path[pos + i])) == key[i]) ++i;
        if (i == key.size()) return true;
    }
    return false;
}

AM_ITEM_DEF* FindByContainer(const std::u16string& containerId) {
    std::u16string id;
    for (AM_ITEM_DEF& rec : Lists().devices)
        if (LookupContainerId(PathKey(FieldText(rec.path)), id) && id == containerId) return &rec;
    return nullptr;
}

}  // namespace

bool PathLookupKey(const std::u16string& lower, std::u16string& key) {
    if (lower.size() <= 20) return false;
    const std::size_t h = lower.find(u'#', kKeySearchFrom);
    if (h == std::u16string::npos) return false;
    const std::size_t e = lower.find(u'#', h + 1);
    if (e == std::u16string::npos) return false;
    const std::size_t c = lower.find(u"col", h + 1);
    const std::size_t end = (c != std::u16string::npos && c > 12) ? c : e;
    // The key stops two characters short of its end: the collection number.
    if (end < h + 3) return false;
    key = lower.substr(h, end - h - 2);
    return true;
}

namespace {

// The parts both lookups share: the lower-case path and its key; false when
// the path gives no result at all.
bool PrepareLookup(const char16_t* path, std::u16string& lower, std::u16string& key) {
    const std::size_t len = BoundedLength(path, kMaxPathChars);
    if (len <= 19) return false;
    lower = ToLower(std::u16string(path, len));
    return PathLookupKey(lower, key);
}

}  // namespace

AM_ITEM_DEF* FindByPathScanLocked(const char16_t* path, std::uint32_t uniqueId) {
    std::u16string lower, key;
    if (!PrepareLookup(path, lower, key)) return nullptr;
    for (AM_ITEM_DEF& rec : Lists().devices)
        if (StoredPathContains(rec.path, key)) return &rec;
    const std::u16string containerId = ContainerIdOfPath(lower);
    if (containerId != kNotFound)
        if (AM_ITEM_DEF* rec = FindByContainer(containerId)) return rec;
    return uniqueId ? FindDeviceByUniqueIdLocked(uniqueId) : nullptr;
}

AM_ITEM_DEF* FindByPathLocked(const char16_t* path, std::uint32_t uniqueId) {
    std::u16string lower, key;
    if (!PrepareLookup(path, lower, key)) return nullptr;
    std::vector<AM_ITEM_DEF>& devices = Lists().devices;
    // Every match of the key starts at a "#" of the stored path, so the
    // records filed under the key's first characters are the only candidates;
    // the first of them in list order that holds the whole key wins.
    if (key.size() >= kIndexSegmentChars) {
        const PathIndex& idx = ListIndexLocked();
        auto it = idx.segments.find(key.substr(0, kIndexSegmentChars));
        if (it != idx.segments.end())
            for (std::size_t pos : it->second)
                if (StoredPathContains(devices[pos].path, key)) return &devices[pos];
    } else {
        for (AM_ITEM_DEF& rec : devices)
            if (StoredPathContains(rec.path, key)) return &rec;
    }
    const std::u16string containerId = ContainerIdOfPath(lower);
    if (containerId != kNotFound) {
        const std::size_t pos = FirstWithContainerLocked(containerId);
        if (pos != std::u16string::npos) return &devices[pos];
    }
    return uniqueId ? FindDeviceByUniqueIdLocked(uniqueId) : nullptr;
}

}  // namespace amlib
