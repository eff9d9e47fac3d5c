// Firmware image record, image file readers and the Intel HEX reader.
#include "devicelib/devices/firmware_image.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "devicelib/devices/driver.h"
#include "devicelib/devices/sensor_names.h"
#include "devicelib/util/text.h"

namespace amlib::firmware {
namespace {

// Block bytes after the marker and the record bytes they fill.
struct BlockField {
    std::size_t fromMarker;
    std::size_t recordByte;
};
// Each pair copies the byte at marker + fromMarker into byte recordByte of the AM_FIRMWARE_DEF.
// For example, {4, 5} copies block byte 4 into record byte 5. The copy goes raw into the record's
// memory, so the offsets follow the record's byte layout.
constexpr BlockField kBlockFields[] = {{4, 5}, {5, 3}, {6, 6}, {7, 11}, {8, 9}, {9, 8}, {10, 10}, {13, 4}};
constexpr std::size_t kIcKindAt = 12;
constexpr std::uint8_t kIcKindMask = 0x1F;
constexpr std::size_t kIcKindByte = 13;
// The highest offset read from the marker is 13, so a block needs 14 bytes counted from the marker
// itself.
constexpr std::size_t kBlockBytes = 14;  // the marker and the ten bytes after it that are read
constexpr std::size_t kNameBytes = 16;   // before the marker
// The tag is tested at m - 20 and m - 19, and the name is read from m - 16 up to the marker.
constexpr std::size_t kNameTagAt = 20;   // 12 12 at 20 and 19 bytes before the marker
constexpr std::size_t kSensorsWithNames = 7;
constexpr std::size_t kHeaderFlagByte = 4;

// Long-range models carry an 'L', Bluetooth ones a 'B' before their name.
std::u16string WithPrefix(std::uint8_t detailCode, std::u16string name) {
    if (detailCode == 3 || detailCode == 5) return u"L" + name;
    if (detailCode == 1 || detailCode == 2 || detailCode == 4) return u"B" + name;
    return name;
}

// The search starts at offset 1, so 0 can mean "no marker": a marker at offset 0 is never found.
// An image of 14 bytes or fewer gives 0.
std::size_t FindMarker(std::span<const std::uint8_t> image) {
    if (image.size() < kBlockBytes + 1) return 0;
    const std::uint8_t* const begin = image.data();
    // A marker found at `last` or earlier leaves all 14 block bytes inside the image. For example,
    // a 20-byte image is searched at offsets 1 to 6.
    const std::uint8_t* const last = begin + (image.size() - kBlockBytes);  // the last place a block fits
    for (const std::uint8_t* p = begin + 1; p <= last;) {
        // memchr jumps to the next candidate first byte up to `last` inclusive. The 4-byte memcmp
        // then stays in bounds because 4 is less than 14.
        p = static_cast<const std::uint8_t*>(std::memchr(p, kMarker[0], static_cast<std::size_t>(last - p) + 1));
        if (!p) return 0;
        if (std::memcmp(p, kMarker, sizeof kMarker) == 0) return static_cast<std::size_t>(p - begin);
        ++p;
    }
    return 0;
}

std::uint32_t Le32(const std::uint8_t* b) {
    return std::uint32_t{b[0]} | (std::uint32_t{b[1]} << 8) | (std::uint32_t{b[2]} << 16) |
           (std::uint32_t{b[3]} << 24);
}

// Whole file into `out`, at most `max` bytes; false when it cannot be read or
// is longer.
bool ReadFileBounded(const std::u16string& path, std::size_t max, std::vector<std::uint8_t>& out) {
    // The size is checked before anything is read, so an oversized or missing file reads nothing.
    std::error_code ec;
    const std::filesystem::path p(path);
    const auto size = std::filesystem::file_size(p, ec);
    if (ec || size > max) return false;
    std::ifstream in(p, std::ios::binary);
    if (!in) return false;
    out.resize(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
    // A short read counts as failure even if the file shrank after it was sized.
    return static_cast<std::size_t>(in.gcount()) == out.size();
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The value of the hex digits among `n` characters; others are skipped, as
// the library's hex conversion does.
std::uint32_t HexValue(const char* s, std::size_t n) {
    // Non-hex characters are skipped, not refused, so "1G" reads as 1. Digits beyond the eighth
    // shift the oldest ones out of the 32 bits.
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const int d = HexDigit(s[i]);
        if (d >= 0) v = (v << 4) | static_cast<std::uint32_t>(d);
    }
    return v;
}

}  // namespace

AM_FIRMWARE_DEF ParseFirmware(std::span<const std::uint8_t> image) {
    AM_FIRMWARE_DEF f{};
    f.size = static_cast<std::uint32_t>(image.size());
    std::uint32_t sum = 0;
    for (std::uint8_t b : image) sum += b;
    // The sum runs over every image byte and keeps only its low 16 bits. For example, a byte total
    // of 70000 gives 4464.
    f.sum = static_cast<std::uint16_t>(sum);
    const std::size_t m = FindMarker(image);
    if (m == 0) {
        // Without a block, only size, sum and this flag are set; every other field stays zero.
        f.noIdBlock = 1;
        return f;
    }
    auto* bytes = reinterpret_cast<std::uint8_t*>(&f);
    for (const BlockField& b : kBlockFields) bytes[b.recordByte] = image[m + b.fromMarker];
    // Only the low five bits of block byte 12 are kept.
    bytes[kIcKindByte] = image[m + kIcKindAt] & kIcKindMask;
    const NameList models = ImageFormatOfDrivers().models;
    // A model code past the end of the list leaves the model name empty.
    if (f.modelCode < models.size())
        CopyToField(f.modelName, WithPrefix(f.detailCode, NameAt(models, f.modelCode)));
    if (f.detailCode < kSensorsWithNames) CopyToField(f.sensorName, NameAt(kVendorSensorNames, f.detailCode));
    // The m >= 20 test keeps m - 20 inside the image. The name is read byte by byte, each byte
    // widened to one character, and it stops at the first zero byte or at the marker.
    if (m >= kNameTagAt && image[m - kNameTagAt] == 0x12 && image[m - kNameTagAt + 1] == 0x12) {
        std::u16string name;
        for (std::size_t i = m - kNameBytes; i < m && image[i]; ++i) name.push_back(image[i]);
        CopyToField(f.imageName, name);
    }
    return f;
}

// Each byte is XORed with a key byte and the low 8 bits of its index. For example, byte 300 uses
// 300 & 0xFF = 44. With an empty key only the index part applies. Running the function twice
// restores the input.
void Descramble(std::span<std::uint8_t> image) {
    const std::span<const std::uint8_t> key = ImageFormatOfDrivers().key;
    std::size_t k = 0;  // i % key.size(), without a division per byte
    for (std::size_t i = 0; i < image.size(); ++i) {
        const std::uint8_t keyByte = key.empty() ? 0 : key[k];
        image[i] = static_cast<std::uint8_t>(image[i] ^ keyByte ^ (i & 0xFF));
        if (++k == key.size()) k = 0;
    }
}

std::size_t ReadScrambledImage(std::span<const std::uint8_t> file, std::span<std::uint8_t> buffer) {
    // The buffer is zeroed even for a file that is then refused, so bytes past the returned length
    // are always zero.
    std::fill(buffer.begin(), buffer.end(), 0);
    if (file.size() < kImageFileHeader || Le32(file.data()) != kImageFileMagic) return 0;
    const std::size_t n = file.size() - kImageFileHeader;
    if (n > buffer.size()) return 0;
    std::copy(file.begin() + kImageFileHeader, file.end(), buffer.begin());
    Descramble(buffer.first(n));
    // The length check above guarantees that header byte 4 exists. The block is searched for in
    // the descrambled bytes.
    if (file[kHeaderFlagByte] == 0 && ParseFirmware(buffer.first(n)).noIdBlock != 0) return 0;
    return n;
}

std::size_t ReadRawImage(std::span<const std::uint8_t> file, std::span<std::uint8_t> buffer) {
    std::fill(buffer.begin(), buffer.end(), 0);
    if (file.size() > buffer.size()) return 0;
    std::copy(file.begin(), file.end(), buffer.begin());
    return file.size();
}

// The limit is the buffer plus the header, so a scrambled file whose image fits the buffer is
// accepted. A raw file of that extra size is then refused by ReadRawImage.
std::size_t LoadImageFile(const std::u16string& path, std::span<std::uint8_t> buffer) {
    std::vector<std::uint8_t> file;
    if (!ReadFileBounded(path, buffer.size() + kImageFileHeader, file)) {
        std::fill(buffer.begin(), buffer.end(), 0);
        return 0;
    }
    const std::size_t n = ReadScrambledImage(file, buffer);
    // ReadRawImage zeroes the buffer again before it copies, so nothing left by the failed first
    // reader survives.
    return n != 0 ? n : ReadRawImage(file, buffer);
}

IntelHexReader::IntelHexReader(std::span<std::uint8_t, kHexBufferBytes> buffer) : buffer_(buffer) {
    std::fill(buffer_.begin(), buffer_.end(), 0);
}

// Once an end record has been seen, the rest of the text is ignored. A '\r' before '\n' is kept
// here and trimmed in Line.
void IntelHexReader::Feed(std::string_view text) {
    for (char c : text) {
        if (ended_) return;
        if (c == '\n') {
            Line();
            continue;
        }
        if (length_ < kMaxLine) {
            line_[length_++] = c;
        } else {
            tooLong_ = true;
        }
    }
}

void IntelHexReader::Finish() {
    if (!ended_ && length_ > 0) Line();
}

// ":" count(2) address(4) type(2) data(2 per byte) checksum(2). The checksum
// is not checked.
void IntelHexReader::Line() {
    // The line state is reset before any early return, so the next line always starts empty.
    std::size_t n = length_;
    const bool tooLong = tooLong_;
    length_ = 0;
    tooLong_ = false;
    while (n > 0 && (line_[n - 1] == '\r' || line_[n - 1] == ' ' || line_[n - 1] == '\t')) --n;
    // Nine characters are the least that hold ':' plus the count, address and type digits.
    if (n < 9 || line_[0] != ':') return;
    const std::uint32_t count = HexValue(line_ + 1, 2);
    const std::uint32_t address = HexValue(line_ + 3, 4);
    const std::uint32_t type = HexValue(line_ + 7, 2);
    // The end is computed before the type is checked, so end and extended-address records also
    // raise the parsed size. For example, base 0x10000, address 0x0100 and count 0x10 give
    // 0x10110.
    const std::uint64_t end = base_ + address + count;
    parsedSize_ = std::max(parsedSize_, end);
    if (type == 1) {
        ended_ = true;
        return;
    }
    if (type == 4) {
        // An extended linear address needs its four data digits (13 characters in all) and a
        // stored line; the new base applies to the records that follow it.
        if (n >= 13 && !tooLong) base_ = std::uint64_t{HexValue(line_ + 9, 4)} << 16;
        return;
    }
    if (type != 0 || count == 0 || tooLong) return;
    // The digits after ':' must pair into bytes, and all `count` data bytes must lie inside the
    // line.
    const bool oddDigits = (n - 1) % 2 != 0;
    const bool dataInLine = 9 + 2 * std::size_t{count} <= n;
    // A record ending past the buffer is skipped whole; it is never cut short. Its end has already
    // raised the parsed size.
    if (oddDigits || !dataInLine || end > buffer_.size()) return;
    const std::size_t at = static_cast<std::size_t>(base_ + address);
    for (std::uint32_t i = 0; i < count; ++i) buffer_[at + i] = static_cast<std::uint8_t>(HexValue(line_ + 9 + 2 * i, 2));
}

AM_FIRMWARE_DEF GamingTxRecord(std::span<const std::uint8_t> buffer, std::uint64_t parsedSize) {
    // The size is capped by the parsed size, the gaming transmitter limit and the buffer, so a
    // short buffer or a parse with no records bounds the record.
    const std::size_t size =
        static_cast<std::size_t>(std::min<std::uint64_t>({parsedSize, kGamingTxMaxSize, buffer.size()}));
    AM_FIRMWARE_DEF f = ParseFirmware(buffer.first(size));
    f.size = static_cast<std::uint32_t>(size);
    return f;
}

AM_FIRMWARE_DEF GamingTxInfo(std::string_view hexText) {
    // This matches the export's file path, but the whole text is fed in one piece.
    std::vector<std::uint8_t> buffer(kHexBufferBytes);
    IntelHexReader reader(std::span<std::uint8_t, kHexBufferBytes>(buffer.data(), kHexBufferBytes));
    reader.Feed(hexText);
    reader.Finish();
    return GamingTxRecord(buffer, reader.ParsedSize());
}

}  // namespace amlib::firmware
