// The seam for program resources and plain files.
//
// Paths are Windows paths in UTF-16 (backslash separators). The simulated
// backend keeps a resource table and a file store in memory, so the settings
// package loader and the resource helpers run in the Linux build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

// Copies the bytes of resource `id` of `type` (a resource type name such as
// u"BINARY") from `module`; a null module is the program's own executable.
// False when the resource is missing or empty.
bool LoadResourceBytes(void* module, unsigned id, const char16_t* type, std::vector<std::uint8_t>& out);

// The user's temporary folder, always ending in a backslash.
std::u16string TempDirectory();

// The folder of the program's executable, always ending in a backslash.
std::u16string ModuleDirectory();

bool FileExists(const std::u16string& path);

// Creates or truncates the file and writes all bytes; false on any failure.
bool WriteWholeFile(const std::u16string& path, const std::vector<std::uint8_t>& bytes);

// Reads the whole file; false when it cannot be read or holds more than
// `maxBytes` bytes (then `out` is left empty).
bool ReadWholeFile(const std::u16string& path, std::size_t maxBytes, std::vector<std::uint8_t>& out);

}  // namespace plat
