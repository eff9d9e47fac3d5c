// Firmware images: the record the library reads from an image, the two image
// file readers, and the gaming transmitter's Intel HEX image. Every reader
// works on bounded spans: a file that does not fit its buffer is refused, a
// HEX record that would land outside the buffer is not stored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "devicelib/amlib.h"

namespace amlib::firmware {

inline constexpr std::size_t kImageBufferBytes = 131072;
inline constexpr std::size_t kHexBufferBytes = 32768;
inline constexpr std::uint32_t kGamingTxMaxSize = 0x5900;
// The identification block's marker.
inline constexpr std::uint8_t kMarker[4] = {0x0C, 0x12, 0x03, 0x05};
// The image file header's first four bytes, little-endian, and its length.
inline constexpr std::uint32_t kImageFileMagic = 0x121855AA;
inline constexpr std::size_t kImageFileHeader = 12;

// The record of an image: its identification block (byte 0 is 1 without
// one), size, 16-bit sum and names (the model's from the image format of the
// driver records, driver.h).
AM_FIRMWARE_DEF ParseFirmware(std::span<const std::uint8_t> image);

// Byte i becomes byte i ^ key[i % 42] ^ (i % 256), with the key of the image
// format of the driver records; the same step scrambles.
void Descramble(std::span<std::uint8_t> image);

// The first reader over a file's bytes: the 12-byte header with its magic,
// then the scrambled image, descrambled into `buffer` (zeroed first). Header
// byte 4 = 0 asks for an identification block. The image's length, or 0 for
// a refused file (wrong magic, no block when asked, larger than `buffer`).
std::size_t ReadScrambledImage(std::span<const std::uint8_t> file, std::span<std::uint8_t> buffer);
// The second reader: the file as it is (zeroes `buffer` first); 0 when it
// does not fit.
std::size_t ReadRawImage(std::span<const std::uint8_t> file, std::span<std::uint8_t> buffer);
// Both readers on a file: the first, then the second when the first yields
// nothing. 0 when the file cannot be read or is larger than the buffer allows.
std::size_t LoadImageFile(const std::u16string& path, std::span<std::uint8_t> buffer);

// Intel HEX, fed in pieces of any size; lines are bounded (a longer line is
// not stored, but its record still counts toward the size).
class IntelHexReader {
public:
    static constexpr std::size_t kMaxLine = 600;  // 255 data bytes need 521 characters
    explicit IntelHexReader(std::span<std::uint8_t, kHexBufferBytes> buffer);
    void Feed(std::string_view text);
    void Finish();  // takes a last line without a line end
    bool Ended() const { return ended_; }
    // The largest record end seen (address + extended base + count).
    std::uint64_t ParsedSize() const { return parsedSize_; }

private:
    void Line();
    std::span<std::uint8_t, kHexBufferBytes> buffer_;
    char line_[kMaxLine];
    std::size_t length_ = 0;
    bool tooLong_ = false;
    bool ended_ = false;
    std::uint64_t base_ = 0;
    std::uint64_t parsedSize_ = 0;
};

// The record of a parsed gaming transmitter image: of the buffer's first
// min(parsed size, 0x5900) bytes, with its size set to that.
AM_FIRMWARE_DEF GamingTxRecord(std::span<const std::uint8_t> buffer, std::uint64_t parsedSize);

// The gaming transmitter image's record from HEX text: parsed into a zeroed
// buffer, the record of its first min(size, 0x5900) bytes, size set to that.
AM_FIRMWARE_DEF GamingTxInfo(std::string_view hexText);

}  // namespace amlib::firmware
