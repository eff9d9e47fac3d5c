// Container-id map: device interface path (lower case), and the part of it
// before its first "{", to the container id of the physical device, so the
// several HID interfaces of one device map to one record. Guarded by its own
// lock, which comes after the device list lock in the lock order.
#pragma once

#include <cstdint>
#include <string>

namespace amlib {

// Records map[path] and, when the path has a "{" after its first character,
// map[path before that "{"]. The path is lower-cased here.
void SetContainerId(const std::u16string& path, const std::u16string& containerId);
bool LookupContainerId(const std::u16string& key, std::u16string& out);
// Grows with every change of the map, so an index built from it knows when
// it is stale.
std::uint64_t ContainerIdsVersion();

// Device arrival: asks the bus for the container id of the path and records it.
void RecordContainerId(const std::u16string& path);

}  // namespace amlib
