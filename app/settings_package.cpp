#include "app/settings_package.h"

#include <unzip.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include <nlohmann/json.hpp>

#include "devicelib/util/hex.h"
#include "platform/resources.h"

namespace tray {

const char kPackagePassword[] = "4718206359";

namespace {

using nlohmann::json;

constexpr std::string_view kEntrySuffix = "device.json";
constexpr std::u16string_view kPackageName = u"setting.pkg";

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Decimal text as the shell's string-to-int reads it: only text that begins
// with "-" or a digit is converted ("-", then digits up to the first other
// character); anything else, a leading blank or "+" included, gives 0.
// Overlong numbers wrap in 32 bits.
std::int32_t DecimalValue(std::string_view s) {
    if (s.empty() || (s[0] != '-' && (s[0] < '0' || s[0] > '9'))) return 0;
    std::size_t i = 0;
    const bool negative = s[0] == '-';
    if (negative) ++i;
    std::uint32_t value = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) value = value * 10u + static_cast<std::uint32_t>(s[i] - '0');
    return static_cast<std::int32_t>(negative ? 0u - value : value);
}

std::int32_t IdFromText(std::string_view s) {
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    // Only an exact "0x" or "0X" at the very start marks hex; " 0x10" is decimal text.
    if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        std::u16string wide;
        for (char c : s.substr(2)) wide.push_back(static_cast<unsigned char>(c));
        return amlib::HexDigitsValue(wide);
    }
    return DecimalValue(s);
}

// Truncation toward zero; a value outside the int range gives 0x80000000,
// the result the x86 conversion instruction has always produced here.
std::int32_t TruncateToInt(double d) {
    if (d > -2147483649.0 && d < 2147483648.0) return static_cast<std::int32_t>(d);
    return INT32_MIN;
}

std::int32_t IdFromMember(const json& element, const char* key) {
    if (!element.is_object()) return 0;  // no members: both ids read as missing
    auto it = element.find(key);
    if (it == element.end()) return 0;
    switch (it->type()) {
        case json::value_t::number_integer:
            return static_cast<std::int32_t>(static_cast<std::uint32_t>(it->get<std::int64_t>()));
        case json::value_t::number_unsigned:
            return static_cast<std::int32_t>(static_cast<std::uint32_t>(it->get<std::uint64_t>()));
        case json::value_t::number_float:
            return TruncateToInt(it->get<double>());
        case json::value_t::string:
            return IdFromText(it->get_ref<const std::string&>());
        default:
            return 0;  // null, and the types that name no id: boolean, object, array
    }
}

bool NameMatches(const char* name, std::size_t length) {
    if (length < kEntrySuffix.size()) return false;
    const char* tail = name + length - kEntrySuffix.size();
    for (std::size_t i = 0; i < kEntrySuffix.size(); ++i) {
        char c = tail[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        if (c != kEntrySuffix[i]) return false;
    }
    return true;
}

// ---- the archive in memory, as minizip's file functions ----
struct MemoryFile {
    const std::uint8_t* data;
    std::uint64_t size;
    std::uint64_t position;
};

voidpf ZCALLBACK MemOpen(voidpf opaque, const void*, int mode) {
    if (mode & ZLIB_FILEFUNC_MODE_WRITE) return nullptr;
    auto* f = static_cast<MemoryFile*>(opaque);
    f->position = 0;
    return f;
}

uLong ZCALLBACK MemRead(voidpf, voidpf stream, void* buf, uLong size) {
    auto* f = static_cast<MemoryFile*>(stream);
    const std::uint64_t left = f->position < f->size ? f->size - f->position : 0;
    const std::uint64_t n = std::min<std::uint64_t>(size, left);
    if (n) std::memcpy(buf, f->data + f->position, static_cast<std::size_t>(n));
    f->position += n;
    return static_cast<uLong>(n);
}

uLong ZCALLBACK MemWrite(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK MemTell(voidpf, voidpf stream) { return static_cast<MemoryFile*>(stream)->position; }

long ZCALLBACK MemSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    auto* f = static_cast<MemoryFile*>(stream);
    std::uint64_t base;
    switch (origin) {
        case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
        case ZLIB_FILEFUNC_SEEK_CUR: base = f->position; break;
        case ZLIB_FILEFUNC_SEEK_END: base = f->size; break;
        default: return -1;
    }
    if (offset > f->size || base > f->size - offset) return -1;
    f->position = base + offset;
    return 0;
}

int ZCALLBACK MemClose(voidpf, voidpf) { return 0; }
int ZCALLBACK MemError(voidpf, voidpf) { return 0; }

// ---- traditional zip encryption ----
// minizip 1.1 builds its reader without decryption (unzip.c forces
// NOUNCRYPT), so entries are read raw through unz* and decrypted here.
class ZipDecryptor {
public:
    explicit ZipDecryptor(const char* password) {
        for (const char* p = password; *p; ++p) Update(static_cast<std::uint8_t>(*p));
    }
    std::uint8_t Decrypt(std::uint8_t c) {
        const std::uint32_t t = (keys_[2] & 0xFFFFu) | 2u;
        const auto plain = static_cast<std::uint8_t>(c ^ ((t * (t ^ 1u)) >> 8));
        Update(plain);
        return plain;
    }

private:
    // One step of the zip CRC-32, with zlib's table.
    static std::uint32_t Crc(std::uint32_t crc, std::uint8_t b) {
        static const z_crc_t* table = get_crc_table();
        return static_cast<std::uint32_t>(table[(crc ^ b) & 0xFFu]) ^ (crc >> 8);
    }
    void Update(std::uint8_t b) {
        keys_[0] = Crc(keys_[0], b);
        keys_[1] = (keys_[1] + (keys_[0] & 0xFFu)) * 134775813u + 1u;
        keys_[2] = Crc(keys_[2], static_cast<std::uint8_t>(keys_[1] >> 24));
    }
    std::uint32_t keys_[3] = {0x12345678u, 0x23456789u, 0x34567890u};
};

constexpr std::size_t kCryptHeaderBytes = 12;
constexpr int kMethodStored = 0;
constexpr int kMethodDeflated = 8;
constexpr unsigned long kFlagEncrypted = 0x1;
constexpr unsigned long kFlagDataDescriptor = 0x8;

// Inflates raw deflate data into exactly `out.size()` bytes; false when the
// stream is broken, ends early, or holds more than that.
bool InflateExactly(const std::vector<std::uint8_t>& in, std::vector<std::uint8_t>& out) {
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return false;
    std::uint8_t spill = 0;  // catches a byte beyond the declared size
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = out.empty() ? &spill : out.data();
    z.avail_out = out.empty() ? 1 : static_cast<uInt>(out.size());
    int rc = inflate(&z, Z_FINISH);
    if ((rc == Z_OK || rc == Z_BUF_ERROR) && z.avail_out == 0 && !out.empty()) {
        z.next_out = &spill;  // full: anything more is too much
        z.avail_out = 1;
        rc = inflate(&z, Z_FINISH);
    }
    const bool ok = rc == Z_STREAM_END && z.total_out == out.size();
    inflateEnd(&z);
    return ok;
}

// Reads the current entry into `text`: its raw bytes through minizip, then
// decrypted with the password, inflated, and checked against the declared
// size and checksum. False when any of that fails.
bool ReadCurrentEntry(unzFile zf, const unz_file_info64& info, std::vector<std::uint8_t>& text) {
    if (!(info.flag & kFlagEncrypted)) return false;  // the package's entries are always encrypted
    if (info.compression_method != kMethodStored && info.compression_method != kMethodDeflated) return false;
    // Deflate never grows data by more than a few bytes per 16 KiB block.
    const std::uint64_t maxRaw = kCryptHeaderBytes + kMaxEntryBytes + kMaxEntryBytes / 1024 + 64;
    if (info.compressed_size < kCryptHeaderBytes || info.compressed_size > maxRaw) return false;

    int method = 0, level = 0;
    if (unzOpenCurrentFile3(zf, &method, &level, /*raw=*/1, nullptr) != UNZ_OK) return false;
    std::vector<std::uint8_t> raw(static_cast<std::size_t>(info.compressed_size));
    std::size_t got = 0;
    while (got < raw.size()) {
        const unsigned chunk = static_cast<unsigned>(std::min<std::size_t>(1024, raw.size() - got));
        const int n = unzReadCurrentFile(zf, raw.data() + got, chunk);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    unzCloseCurrentFile(zf);
    if (got != raw.size()) return false;  // the archive ends inside the entry

    ZipDecryptor keys(kPackagePassword);
    std::uint8_t check = 0;
    for (std::size_t i = 0; i < kCryptHeaderBytes; ++i) check = keys.Decrypt(raw[i]);
    // The header's last byte repeats the checksum's top byte (or, for an entry
    // written with a trailing descriptor, the time's high byte): a wrong
    // password shows here 255 times in 256, and in the checksum below.
    const std::uint8_t expected = (info.flag & kFlagDataDescriptor) ? static_cast<std::uint8_t>(info.dosDate >> 8)
                                                                     : static_cast<std::uint8_t>(info.crc >> 24);
    if (check != expected) return false;
    std::vector<std::uint8_t> data(raw.begin() + kCryptHeaderBytes, raw.end());
    for (std::uint8_t& b : data) b = keys.Decrypt(b);

    text.assign(static_cast<std::size_t>(info.uncompressed_size), 0);
    if (info.compression_method == kMethodStored) {
        if (data.size() != text.size()) return false;
        text = std::move(data);
    } else if (!InflateExactly(data, text)) {
        return false;
    }
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), text.data(), static_cast<uInt>(text.size()));
    return crc == info.crc;
}

}  // namespace

void AppendDeviceJsonPairs(std::span<const std::uint8_t> text, std::vector<DevicePair>& out) {
    const auto* begin = reinterpret_cast<const char*>(text.data());
    const void* zero = text.empty() ? nullptr : std::memchr(begin, 0, text.size());
    const char* end = zero ? static_cast<const char*>(zero) : begin + text.size();
    json value;
    try {
        value = json::parse(begin, end, nullptr, /*allow_exceptions=*/false);
    } catch (const std::exception&) {
        return;
    }
    if (!value.is_array()) return;  // also a parse error (discarded value)
    for (const json& element : value) {
        if (out.size() >= kMaxDevicePairs) return;
        out.push_back({IdFromMember(element, "vid"), IdFromMember(element, "pid")});
    }
}

std::vector<DevicePair> ReadPackagePairs(std::span<const std::uint8_t> archive) {
    std::vector<DevicePair> pairs;
    MemoryFile file{archive.data(), archive.size(), 0};
    zlib_filefunc64_def io{};
    io.zopen64_file = MemOpen;
    io.zread_file = MemRead;
    io.zwrite_file = MemWrite;
    io.ztell64_file = MemTell;
    io.zseek64_file = MemSeek;
    io.zclose_file = MemClose;
    io.zerror_file = MemError;
    io.opaque = &file;
    unzFile zf = unzOpen2_64("setting.pkg", &io);
    if (!zf) return pairs;

    std::uint64_t budget = kMaxTotalTextBytes;
    std::vector<std::uint8_t> text;
    for (int rc = unzGoToFirstFile(zf); rc == UNZ_OK && pairs.size() < kMaxDevicePairs; rc = unzGoToNextFile(zf)) {
        unz_file_info64 info{};
        char name[1024] = {};
        if (unzGetCurrentFileInfo64(zf, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) continue;
        // minizip leaves the name unterminated when it fills the buffer.
        const std::size_t stored = std::min<std::size_t>(info.size_filename, sizeof name);
        if (!NameMatches(name, strnlen(name, stored))) continue;
        const std::uint64_t declared = info.uncompressed_size;
        if (declared > kMaxEntryBytes || declared > budget) continue;
        budget -= declared;  // charged whether or not the entry reads cleanly
        if (ReadCurrentEntry(zf, info, text)) AppendDeviceJsonPairs(text, pairs);
    }
    unzClose(zf);
    return pairs;
}

std::u16string PreparePackagePath(const std::u16string& moduleDirectory) {
    const std::u16string beside = moduleDirectory + std::u16string(kPackageName);
    if (plat::FileExists(beside)) return beside;

    unsigned char* bytes = nullptr;
    const int size = AM_MISC_LoadBinaryFromID(kPackageResourceId, &bytes, nullptr);
    std::u16string path = beside;
    if (size > 0) {
        const std::u16string extracted = plat::TempDirectory() + std::u16string(kPackageName);
        if (plat::WriteWholeFile(extracted, std::vector<std::uint8_t>(bytes, bytes + size))) path = extracted;
        AM_MISC_FreeBinary(bytes);
    }
    return path;
}

std::vector<DevicePair> LoadDeviceFilterList(const std::u16string& moduleDirectory) {
    std::vector<std::uint8_t> archive;
    if (!plat::ReadWholeFile(PreparePackagePath(moduleDirectory), kMaxPackageBytes, archive)) return {};
    return ReadPackagePairs(archive);
}

int FillFilterTable(const std::vector<DevicePair>& pairs, AM_FILTER_DEF (&table)[kMaxDevicePairs]) {
    std::memset(table, 0, sizeof table);
    const std::size_t n = std::min(pairs.size(), kMaxDevicePairs);
    for (std::size_t i = 0; i < n; ++i) {
        table[i].type = 254;
        table[i].vendorId = static_cast<std::uint32_t>(pairs[i].vendorId);
        table[i].productId = static_cast<std::uint32_t>(pairs[i].productId);
    }
    return n == 0 ? 1 : static_cast<int>(n);
}

}  // namespace tray
