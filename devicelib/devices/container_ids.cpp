/*
 * Keeps a process-wide map from lower-cased interface paths to container ids, so that every
 * interface of one physical device resolves to one id. RecordContainerId asks the HID bus and
 * stores through SetContainerId. Each store bumps a version, which the device index compares to
 * see that its container part is stale.
 */
#include "devicelib/devices/container_ids.h"

#include <atomic>
#include <map>
#include <mutex>

#include "devicelib/util/text.h"
#include "platform/hidbus.h"

namespace amlib {
namespace {
struct ContainerMap {
    std::mutex lock;
    std::map<std::u16string, std::u16string> map;
    std::atomic<std::uint64_t> version{0};
};
ContainerMap& Map() {
    static ContainerMap& m = *new ContainerMap;  // outlives detached threads
    return m;
}
}  // namespace

void SetContainerId(const std::u16string& path, const std::u16string& containerId) {
    const std::u16string lower = ToLower(path);
    const std::size_t brace = lower.find(u'{');
    ContainerMap& m = Map();
    std::lock_guard<std::mutex> lock(m.lock);
    m.map[lower] = containerId;
    // brace > 0 keeps a path that starts with "{" from adding an empty key.
    if (brace != std::u16string::npos && brace > 0) m.map[lower.substr(0, brace)] = containerId;
    m.version.fetch_add(1, std::memory_order_release);
}

std::uint64_t ContainerIdsVersion() { return Map().version.load(std::memory_order_acquire); }

// The key is matched as given; callers pass the lower-cased form.
bool LookupContainerId(const std::u16string& key, std::u16string& out) {
    ContainerMap& m = Map();
    std::lock_guard<std::mutex> lock(m.lock);
    auto it = m.map.find(key);
    if (it == m.map.end()) return false;
    out = it->second;
    return true;
}

void RecordContainerId(const std::u16string& path) {
    std::u16string id;
    if (plat::ActiveHidBus().ContainerIdOf(ToLower(path), id)) SetContainerId(path, id);
}

}  // namespace amlib
