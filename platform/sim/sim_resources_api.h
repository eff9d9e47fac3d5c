// Test-side control of the simulated resources and file store
// (platform/resources.h). The library never includes this header.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sim {

// Resources of a module; a null module is the program's executable.
void SetResource(void* module, const std::u16string& type, unsigned id, std::vector<std::uint8_t> bytes);
void ClearResources();

// Both are kept exactly as given; the defaults are u"C:\\Temp\\" and
// u"C:\\Program\\".
void SetTempDirectory(const std::u16string& dir);
void SetModuleDirectory(const std::u16string& dir);

// The file store. File names compare without regard to ASCII case, as on
// Windows.
void PutFile(const std::u16string& path, std::vector<std::uint8_t> bytes);
std::optional<std::vector<std::uint8_t>> FileBytes(const std::u16string& path);
void RemoveAllFiles();
// Makes every file creation fail (a read-only or full disk).
void FailFileCreation(bool fail);

// Back to the defaults: no resources, no files, default folders.
void ResetResourcesAndFiles();

}  // namespace sim
