// Program resources and plain files on Win32.
#include <windows.h>

#include <cstring>

#include "platform/resources.h"

namespace plat {
namespace {

const wchar_t* W(const std::u16string& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }

std::u16string WithBackslash(std::u16string dir) {
    // Ensures exactly one trailing backslash for joining file names; an empty string becomes "\".
    if (dir.empty() || dir.back() != u'\\') dir.push_back(u'\\');
    return dir;
}

}  // namespace

bool LoadResourceBytes(void* module, unsigned id, const char16_t* type, std::vector<std::uint8_t>& out) {
    if (!type) return false;
    HMODULE m = static_cast<HMODULE>(module);
    // The id is passed as an integer resource name, not a string.
    HRSRC info = FindResourceW(m, MAKEINTRESOURCEW(id), reinterpret_cast<const wchar_t*>(type));
    if (!info) return false;
    const DWORD size = SizeofResource(m, info);
    // A resource of zero bytes counts as missing.
    if (size == 0) return false;
    HGLOBAL loaded = LoadResource(m, info);
    if (!loaded) return false;
    const void* data = LockResource(loaded);
    if (!data) return false;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // The bytes are copied out of the module's image into out, which the caller then owns.
    out.assign(bytes, bytes + size);
    return true;
}

std::u16string TempDirectory() {
    wchar_t buffer[1024] = {};
    const DWORD n = GetTempPathW(1024, buffer);
    // A result of 1024 or more is the size the path would need, so a path that does not fit yields
    // "" rather than a cut one.
    if (n == 0 || n >= 1024) return u"";
    return WithBackslash(std::u16string(reinterpret_cast<const char16_t*>(buffer), n));
}

std::u16string ModuleDirectory() {
    wchar_t buffer[1024] = {};
    const DWORD n = GetModuleFileNameW(nullptr, buffer, 1024);
    // GetModuleFileNameW returns the full buffer length when it truncates, so n equal to 1024 also
    // yields "".
    if (n == 0 || n >= 1024) return u"";
    std::u16string path(reinterpret_cast<const char16_t*>(buffer), n);
    const auto slash = path.find_last_of(u'\\');
    // Drops the file name and keeps its directory: "C:\App\a.exe" gives "C:\App\".
    if (slash != std::u16string::npos) path.resize(slash);
    return WithBackslash(path);
}

bool FileExists(const std::u16string& path) {
    return GetFileAttributesW(W(path)) != INVALID_FILE_ATTRIBUTES;
}

bool WriteWholeFile(const std::u16string& path, const std::vector<std::uint8_t>& bytes) {
    // CREATE_ALWAYS truncates an existing file; while it is open, other handles may read but not
    // write it.
    HANDLE f = CreateFileW(W(path), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    bool ok = true;
    std::size_t done = 0;
    while (ok && done < bytes.size()) {
        DWORD written = 0;
        // Writes in chunks of at most 1 MiB, which keeps each count within a DWORD: 2.5 MiB goes
        // as 1, 1 and 0.5 MiB. A short write stops the loop.
        const DWORD chunk = static_cast<DWORD>(bytes.size() - done > 0x100000 ? 0x100000 : bytes.size() - done);
        ok = WriteFile(f, bytes.data() + done, chunk, &written, nullptr) && written == chunk;
        done += written;
    }
    // The close result counts as well, so a failure at close reports failure.
    ok = CloseHandle(f) && ok;
    return ok;
}

bool ReadWholeFile(const std::u16string& path, std::size_t maxBytes, std::vector<std::uint8_t>& out) {
    out.clear();
    HANDLE f = CreateFileW(W(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size{};
    // The size is checked against maxBytes before anything is allocated.
    bool ok = GetFileSizeEx(f, &size) && size.QuadPart >= 0 &&
              static_cast<unsigned long long>(size.QuadPart) <= maxBytes;
    if (ok) {
        out.resize(static_cast<std::size_t>(size.QuadPart));
        std::size_t done = 0;
        while (ok && done < out.size()) {
            DWORD got = 0;
            const DWORD chunk = static_cast<DWORD>(out.size() - done > 0x100000 ? 0x100000 : out.size() - done);
            // A read of zero bytes, as when the file shrank after its size was taken, ends the
            // loop as a failure instead of spinning.
            ok = ReadFile(f, out.data() + done, chunk, &got, nullptr) && got != 0;
            done += got;
        }
    }
    CloseHandle(f);
    // On any failure out is empty, so a caller never sees a partial file.
    if (!ok) out.clear();
    return ok;
}

}  // namespace plat
