// Finds the listed device that owns an interface path. The several HID
// collections of one device differ only in the last two characters of their
// instance id, so the instance id without them is the key; a raw-input name
// whose key matches nothing still finds its device through the container id.
#include <cstddef>
#include <string>

#include "devicelib/devices/container_ids.h"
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
        if (LookupContainerId(FieldText(rec.path), id) && id == containerId) return &rec;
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

AM_ITEM_DEF* FindByPathLocked(const char16_t* path, std::uint32_t uniqueId) {
    const std::size_t len = BoundedLength(path, kMaxPathChars);
    if (len <= 19) return nullptr;
    const std::u16string lower = ToLower(std::u16string(path, len));
    const std::u16string containerId = ContainerIdOfPath(lower);

    std::u16string key;
    if (!PathLookupKey(lower, key)) return nullptr;
    for (AM_ITEM_DEF& rec : Lists().devices)
        if (StoredPathContains(rec.path, key)) return &rec;
    if (containerId != kNotFound)
        if (AM_ITEM_DEF* rec = FindByContainer(containerId)) return rec;
    return uniqueId ? FindDeviceByUniqueIdLocked(uniqueId) : nullptr;
}

}  // namespace amlib
