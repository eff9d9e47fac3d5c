/*
 * Produces zip archive bytes for the package tests by writing entries through minizip into a
 * temporary file and reading that file back. For each entry, the CRC is taken over the plain data.
 * The data is then optionally raw-deflated, and optionally sealed with traditional zip encryption:
 * a 12-byte header followed by every byte passed through Encryptor. minizip receives the result in
 * raw mode, and the size and CRC are given to it only when the entry is closed, which is what lets
 * an entry declare a size other than its real one.
 */
#include "tests/util/package_builder.h"

#include <zip.h>
#include <zlib.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>

namespace testpkg {
namespace {

// The encrypting side of traditional zip encryption. minizip's writer has it
// too, but its encrypted output does not decrypt with other zip readers, so
// entries are encrypted here and written raw. (The shipped package, made by
// Info-ZIP's zip, checks the reader against an independent writer.)
class Encryptor {
public:
    // The keys start from their fixed initial values and are advanced once per password byte; an
    // empty password leaves the initial keys.
    explicit Encryptor(const std::string& password) {
        for (char c : password) Update(static_cast<std::uint8_t>(c));
    }
    // The keystream byte comes from keys_[2] alone. The keys are then advanced with the plain
    // byte, so a reader must feed back the decrypted bytes in the same order.
    std::uint8_t Encrypt(std::uint8_t plain) {
        const std::uint32_t t = (keys_[2] & 0xFFFFu) | 2u;
        const auto cipher = static_cast<std::uint8_t>(plain ^ ((t * (t ^ 1u)) >> 8));
        Update(plain);
        return cipher;
    }

private:
    static std::uint32_t Crc(std::uint32_t crc, std::uint8_t b) {
        // One byte through zlib's CRC-32 is the key schedule's step.
        const Bytef byte = b;
        // zlib's crc32 inverts the value on entry and on exit; the XORs on both sides cancel those
        // inversions, leaving the bare table step on the running value.
        return static_cast<std::uint32_t>(crc32(crc ^ 0xFFFFFFFFu, &byte, 1)) ^ 0xFFFFFFFFu;
    }
    void Update(std::uint8_t b) {
        keys_[0] = Crc(keys_[0], b);
        keys_[1] = (keys_[1] + (keys_[0] & 0xFFu)) * 134775813u + 1u;
        keys_[2] = Crc(keys_[2], static_cast<std::uint8_t>(keys_[1] >> 24));
    }
    std::uint32_t keys_[3] = {0x12345678u, 0x23456789u, 0x34567890u};
};

// Negative window bits give deflate data without the zlib header and trailer, the form stored in
// zip entries. deflateBound sizes the buffer so that one Z_FINISH call completes the stream.
std::string RawDeflate(const std::string& data) {
    z_stream z{};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    if (deflate(&z, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate failed");
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

}  // namespace

std::vector<std::uint8_t> MakeArchive(const std::vector<Entry>& entries) {
    // Tests run in parallel processes: a random name keeps their files apart.
    static std::atomic<int> serial{0};
    // The random part keeps parallel processes apart, and serial keeps apart the calls within one
    // process.
    const auto path = std::filesystem::temp_directory_path() /
                      ("trellisk-pkg-" + std::to_string(std::random_device{}()) + "-" + std::to_string(serial++) + ".zip");
    zipFile zf = zipOpen(path.string().c_str(), APPEND_STATUS_CREATE);
    if (!zf) throw std::runtime_error("zipOpen failed");
    // The fixed seed makes the ten filler bytes of each encryption header the same on every run.
    std::mt19937 random(7);
    for (const Entry& e : entries) {
        const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), static_cast<uInt>(e.data.size()));
        std::string raw = e.deflate ? RawDeflate(e.data) : e.data;
        if (e.password) {
            Encryptor keys(*e.password);
            std::string sealed;
            for (int i = 0; i < 10; ++i) sealed.push_back(static_cast<char>(keys.Encrypt(static_cast<std::uint8_t>(random()))));
            // The two high bytes of the plain-data CRC close the 12-byte header; readers check a
            // password against the last of them.
            sealed.push_back(static_cast<char>(keys.Encrypt(static_cast<std::uint8_t>(crc >> 16))));
            sealed.push_back(static_cast<char>(keys.Encrypt(static_cast<std::uint8_t>(crc >> 24))));
            for (char c : raw) sealed.push_back(static_cast<char>(keys.Encrypt(static_cast<std::uint8_t>(c))));
            raw = std::move(sealed);
        }
        zip_fileinfo info{};
        // raw=1 makes minizip store the bytes as given. No password is passed, so minizip encrypts
        // nothing itself; the final argument only marks the entry as encrypted when a password is
        // set.
        if (zipOpenNewFileInZip4(zf, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, e.deflate ? Z_DEFLATED : 0,
                                 e.deflate ? Z_DEFAULT_COMPRESSION : 0, /*raw=*/1, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY,
                                 nullptr, 0, 0, e.password ? 1 : 0) != ZIP_OK)
            throw std::runtime_error("zipOpenNewFileInZip4 failed");
        if (!raw.empty() && zipWriteInFileInZip(zf, raw.data(), static_cast<unsigned>(raw.size())) != ZIP_OK)
            throw std::runtime_error("zipWriteInFileInZip failed");
        // The CRC passed on close is always the one computed from the real data; only the size can
        // be overridden.
        const std::uint64_t declared = e.declaredSize ? *e.declaredSize : e.data.size();
        if (zipCloseFileInZipRaw64(zf, declared, crc) != ZIP_OK) throw std::runtime_error("closing the entry failed");
    }
    zipClose(zf, nullptr);
    // The file is read back only after zipClose, which writes the central directory.
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    std::filesystem::remove(path);
    return out;
}

}  // namespace testpkg
