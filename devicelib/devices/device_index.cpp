#include "devicelib/devices/device_index.h"

#include "devicelib/devices/container_ids.h"
#include "devicelib/util/text.h"

namespace amlib {
namespace {

bool ListPartStale(const PathIndex& idx, const DeviceLists& l) {
    // The size is compared too, so a list filled without a change note (a
    // test or a fuzz target that appends directly) is still seen.
    return idx.generation != l.generation || idx.size != l.devices.size() || idx.logicSize != l.logic.size();
}

void BuildListPart(PathIndex& idx, const DeviceLists& l) {
    idx.exact.clear();
    idx.segments.clear();
    for (std::size_t i = 0; i < l.devices.size(); ++i) {
        const std::u16string lower = PathKey(FieldText(l.devices[i].path));
        idx.exact.emplace(lower, i);  // keeps the first of equal paths
        for (std::size_t p = lower.find(u'#', 2); p != std::u16string::npos; p = lower.find(u'#', p + 1)) {
            if (p + kIndexSegmentChars > lower.size()) break;
            std::vector<std::size_t>& at = idx.segments[lower.substr(p, kIndexSegmentChars)];
            if (at.empty() || at.back() != i) at.push_back(i);
        }
    }
    idx.logicById.clear();
    for (std::size_t i = 0; i < l.logic.size(); ++i) idx.logicById.emplace(l.logic[i].uniqueId, i);
    idx.logicSize = l.logic.size();
    idx.generation = l.generation;
    idx.size = l.devices.size();
    idx.containerGeneration = ~std::uint64_t{0};
}

}  // namespace

PathIndex& ListIndexLocked() {
    DeviceLists& l = Lists();
    if (!l.index) l.index = std::make_unique<PathIndex>();
    if (ListPartStale(*l.index, l)) BuildListPart(*l.index, l);
    return *l.index;
}

std::size_t FirstWithContainerLocked(const std::u16string& containerId) {
    DeviceLists& l = Lists();
    PathIndex& idx = ListIndexLocked();
    // The map changes under its own lock: read its version before the
    // lookups, so a change made during them shows as stale next time.
    const std::uint64_t version = ContainerIdsVersion();
    if (idx.containerGeneration != idx.generation || idx.containerVersion != version) {
        idx.firstByContainer.clear();
        std::u16string id;
        for (std::size_t i = 0; i < l.devices.size(); ++i)
            if (LookupContainerId(PathKey(FieldText(l.devices[i].path)), id)) idx.firstByContainer.emplace(id, i);
        idx.containerGeneration = idx.generation;
        idx.containerVersion = version;
    }
    auto it = idx.firstByContainer.find(containerId);
    return it == idx.firstByContainer.end() ? std::u16string::npos : it->second;
}

AM_ITEM_DEF* FindLogicByUniqueIdIndexedLocked(std::uint32_t uniqueId) {
    DeviceLists& l = Lists();
    const PathIndex& idx = ListIndexLocked();
    auto it = idx.logicById.find(uniqueId);
    // A hit is checked against the record; anything else is answered by the
    // walk, so a logic record changed without a note is still found.
    if (it != idx.logicById.end() && it->second < l.logic.size() && l.logic[it->second].uniqueId == uniqueId)
        return &l.logic[it->second];
    return FindLogicByUniqueIdLocked(uniqueId);
}

AM_ITEM_DEF* FindBySamePathLocked(const std::u16string& path) {
    const PathIndex& idx = ListIndexLocked();
    auto it = idx.exact.find(PathKey(path));
    return it == idx.exact.end() ? nullptr : &Lists().devices[it->second];
}

AM_ITEM_DEF* FindBySamePathScanLocked(const std::u16string& path) {
    for (AM_ITEM_DEF& rec : Lists().devices)
        if (SamePath(FieldText(rec.path), path)) return &rec;
    return nullptr;
}

}  // namespace amlib
