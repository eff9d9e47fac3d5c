// Simulated resources and file store.
#include <map>
#include <mutex>
#include <tuple>

#include "platform/resources.h"
#include "platform/sim/sim_resources_api.h"

namespace sim {
namespace {

// Lowers ASCII letters only, so u"RCDATA" becomes u"rcdata" and characters outside 'A' to 'Z' keep
// their case.
std::u16string FoldCase(std::u16string s) {
    for (char16_t& c : s)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    return s;
}

struct ResourceStore {
    std::mutex m;
    // (module, type folded, id) -> bytes; resource type names ignore case on Windows too.
    std::map<std::tuple<void*, std::u16string, unsigned>, std::vector<std::uint8_t>> resources;
    std::map<std::u16string, std::vector<std::uint8_t>> files;  // key: folded path
    std::u16string tempDir = u"C:\\Temp\\";
    std::u16string moduleDir = u"C:\\Program\\";
    bool failCreate = false;
};

ResourceStore& R() {
    // The store is never deleted, so the reference stays valid after static destruction begins.
    static ResourceStore& store = *new ResourceStore;  // outlives the library's threads
    return store;
}

}  // namespace

void SetResource(void* module, const std::u16string& type, unsigned id, std::vector<std::uint8_t> bytes) {
    std::lock_guard lock(R().m);
    // The folded type lets "PNG" and "png" name one slot, and a later call replaces the earlier
    // bytes.
    R().resources[{module, FoldCase(type), id}] = std::move(bytes);
}

void ClearResources() {
    std::lock_guard lock(R().m);
    R().resources.clear();
}

void SetTempDirectory(const std::u16string& dir) {
    std::lock_guard lock(R().m);
    R().tempDir = dir;
}

void SetModuleDirectory(const std::u16string& dir) {
    std::lock_guard lock(R().m);
    R().moduleDir = dir;
}

void PutFile(const std::u16string& path, std::vector<std::uint8_t> bytes) {
    std::lock_guard lock(R().m);
    R().files[FoldCase(path)] = std::move(bytes);
}

std::optional<std::vector<std::uint8_t>> FileBytes(const std::u16string& path) {
    std::lock_guard lock(R().m);
    auto it = R().files.find(FoldCase(path));
    if (it == R().files.end()) return std::nullopt;
    return it->second;
}

void RemoveAllFiles() {
    std::lock_guard lock(R().m);
    R().files.clear();
}

void FailFileCreation(bool fail) {
    std::lock_guard lock(R().m);
    R().failCreate = fail;
}

void ResetResourcesAndFiles() {
    std::lock_guard lock(R().m);
    ResourceStore& r = R();
    r.resources.clear();
    r.files.clear();
    r.tempDir = u"C:\\Temp\\";
    r.moduleDir = u"C:\\Program\\";
    r.failCreate = false;
}

}  // namespace sim

namespace plat {

bool LoadResourceBytes(void* module, unsigned id, const char16_t* type, std::vector<std::uint8_t>& out) {
    if (!type) return false;
    auto& r = sim::R();
    std::lock_guard lock(r.m);
    auto it = r.resources.find({module, sim::FoldCase(type), id});
    // A resource stored with no bytes reads as missing.
    if (it == r.resources.end() || it->second.empty()) return false;
    out = it->second;
    return true;
}

std::u16string TempDirectory() {
    std::lock_guard lock(sim::R().m);
    std::u16string dir = sim::R().tempDir;
    // Appends the backslash that the stored value may lack: "C:\\Temp" gives "C:\\Temp\\", and an
    // empty value gives "\\".
    if (dir.empty() || dir.back() != u'\\') dir.push_back(u'\\');
    return dir;
}

std::u16string ModuleDirectory() {
    std::lock_guard lock(sim::R().m);
    std::u16string dir = sim::R().moduleDir;
    if (dir.empty() || dir.back() != u'\\') dir.push_back(u'\\');
    return dir;
}

bool FileExists(const std::u16string& path) {
    std::lock_guard lock(sim::R().m);
    return sim::R().files.count(sim::FoldCase(path)) != 0;
}

bool WriteWholeFile(const std::u16string& path, const std::vector<std::uint8_t>& bytes) {
    std::lock_guard lock(sim::R().m);
    // Writing fails while creation fails, or for an empty path or one that ends in a backslash.
    // Otherwise it replaces any earlier content.
    if (sim::R().failCreate || path.empty() || path.back() == u'\\') return false;
    sim::R().files[sim::FoldCase(path)] = bytes;
    return true;
}

bool ReadWholeFile(const std::u16string& path, std::size_t maxBytes, std::vector<std::uint8_t>& out) {
    // Cleared first so that `out` is empty on every failure. A file larger than maxBytes fails,
    // while one exactly that size is read.
    out.clear();
    std::lock_guard lock(sim::R().m);
    auto it = sim::R().files.find(sim::FoldCase(path));
    if (it == sim::R().files.end() || it->second.size() > maxBytes) return false;
    out = it->second;
    return true;
}

}  // namespace plat
