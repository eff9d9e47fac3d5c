// Builds zip archives for the settings package tests with minizip's zip
// writer: encrypted entries, wrong passwords, and entries whose declared size
// or checksum lies.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testpkg {

struct Entry {
    Entry(std::string entryName, std::string entryData,
          std::optional<std::string> entryPassword = std::string("4718206359"), bool entryDeflate = true,
          std::optional<std::uint64_t> entryDeclaredSize = std::nullopt)
        : name(std::move(entryName)),
          data(std::move(entryData)),
          password(std::move(entryPassword)),
          deflate(entryDeflate),
          declaredSize(entryDeclaredSize) {}

    std::string name;
    std::string data;
    std::optional<std::string> password;  // nullopt: not encrypted
    bool deflate;
    // Declared uncompressed size, when it is to differ from the real one.
    std::optional<std::uint64_t> declaredSize;
};

std::vector<std::uint8_t> MakeArchive(const std::vector<Entry>& entries);

}  // namespace testpkg
