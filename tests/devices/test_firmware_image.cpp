// Firmware images: the record read from an image, the two file readers with
// their bounds, the Intel HEX reader's bounds and size rule, and the texts of
// the dialogs.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "devicelib/devices/firmware_image.h"
#include "devicelib/devices/firmware_upgrade.h"
#include "devicelib/util/text.h"
#include "testing/virtual/firmware_images.h"

using namespace amlib::firmware;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Appends a random number to the name so that files from separate calls are unlikely to clash. The
// ofstream is a temporary, so it is closed, and the file complete, before the path is returned.
// The path goes back as UTF-16 by copying each char into a char16_t.
std::u16string WriteTemp(const std::string& name, const Bytes& bytes) {
    const auto path = std::filesystem::temp_directory_path() / (name + std::to_string(std::random_device{}()));
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
    const std::string s = path.string();
    return std::u16string(s.begin(), s.end());
}

}  // namespace

TEST(FirmwareRecord, BlockFieldsSizeSumAndNames) {
    vdev::ImageSpec spec;
    spec.size = 300;
    spec.markerAt = 40;
    spec.icKind = 0x23;  // only the low five bits count
    spec.model = 1;
    spec.detail = 3;
    spec.version = 72;
    spec.build = 9;
    spec.code7 = 0x44;
    spec.name = "TX-NAME";
    Bytes image = vdev::BuildImage(spec);
    // These overwrite the bytes 8 to 10 past the marker after the image is built, so the parsed
    // fields below come from offsets 48, 49 and 50: code9 from 48, code8 from 49, code10 from 50.
    image[40 + 8] = 0x81;
    image[40 + 9] = 0x82;
    image[40 + 10] = 0x83;
    const AM_FIRMWARE_DEF f = ParseFirmware(image);
    EXPECT_EQ(f.noIdBlock, 0);
    EXPECT_EQ(f.modelCode, 1);
    EXPECT_EQ(f.version, 72);
    EXPECT_EQ(f.detailCode, 3);
    EXPECT_EQ(f.code11, 0x44);
    EXPECT_EQ(f.code9, 0x81);
    EXPECT_EQ(f.code8, 0x82);
    EXPECT_EQ(f.code10, 0x83);
    // 0x23 & 0x1F = 0x03.
    EXPECT_EQ(f.icKind, 0x03);
    EXPECT_EQ(f.build, 9);
    EXPECT_EQ(f.size, 300u);
    // ImageSum runs over the image as modified above, so the three overwritten bytes count in the
    // sum.
    EXPECT_EQ(f.sum, vdev::ImageSum(image));
    EXPECT_EQ(amlib::FieldText(f.imageName), u"TX-NAME");
    // Detail 3 is a long-range model: its name carries an 'L'.
    const std::u16string model = amlib::FieldText(f.modelName);
    // ASSERT stops the test here rather than index an empty name.
    ASSERT_FALSE(model.empty());
    EXPECT_EQ(model[0], u'L');
    EXPECT_FALSE(amlib::FieldText(f.sensorName).empty());
}

// Each image lacks a usable block. The record still reports the image's full length as its size, 0
// for the empty one.
TEST(FirmwareRecord, WithoutBlock) {
    const struct {
        const char* what;
        Bytes image;
    } cases[] = {
        {"empty", {}},
        {"marker at offset 0 only", {0x0C, 0x12, 0x03, 0x05, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"marker too close to the end", {0, 0, 0x0C, 0x12, 0x03, 0x05, 1, 2, 3}},
        {"no marker", Bytes(64, 0x33)},
    };
    for (const auto& c : cases) {
        // Names the case in any failure inside this loop iteration.
        SCOPED_TRACE(c.what);
        const AM_FIRMWARE_DEF f = ParseFirmware(c.image);
        EXPECT_EQ(f.noIdBlock, 1);
        EXPECT_EQ(f.size, c.image.size());
    }
}

TEST(ImageFileReaders, ScrambledRawAndRefused) {
    const Bytes image = vdev::BuildImage({});
    // Filling with 0xEE makes the zeroing after the image visible at buffer[image.size()].
    Bytes buffer(kImageBufferBytes, 0xEE);
    ASSERT_EQ(ReadScrambledImage(vdev::ImageFile(image), buffer), image.size());
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(image.size())), image);
    EXPECT_EQ(buffer[image.size()], 0) << "the rest of the buffer is zeroed";

    vdev::ImageSpec noBlock;
    noBlock.withBlock = false;
    const Bytes plain = vdev::BuildImage(noBlock);
    // The second argument sets header byte 4. With 0 the file asks for a block that a plain image
    // does not have, so the reader returns 0; with 1 it takes the plain image.
    EXPECT_EQ(ReadScrambledImage(vdev::ImageFile(plain, 0), buffer), 0u) << "header byte 4 = 0 asks for a block";
    EXPECT_EQ(ReadScrambledImage(vdev::ImageFile(plain, 1), buffer), plain.size());
    Bytes wrongMagic = vdev::ImageFile(image);
    // Flipping one bit of the first byte breaks the magic. The scrambled reader refuses the file,
    // while the raw reader takes all of it, header included, as the image.
    wrongMagic[0] ^= 1;
    EXPECT_EQ(ReadScrambledImage(wrongMagic, buffer), 0u);
    EXPECT_EQ(ReadRawImage(wrongMagic, buffer), wrongMagic.size());

    // One byte more than the buffer holds: both refuse, and nothing is read past it.
    Bytes small(64);
    // The image is 65 bytes and the buffer is 64, one byte over.
    const Bytes big = vdev::ImageFile(Bytes(65, 1), 1);
    EXPECT_EQ(ReadScrambledImage(big, small), 0u);
    EXPECT_EQ(ReadRawImage(Bytes(65, 1), small), 0u);
}

TEST(ImageFileReaders, FilesOnDisk) {
    const Bytes image = vdev::BuildImage({});
    Bytes buffer(kImageBufferBytes);
    const std::u16string scrambled = WriteTemp("trellisk-image-a", vdev::ImageFile(image));
    // The file is scrambled, so the first reader takes it and only the image, without its header,
    // lands in the buffer.
    EXPECT_EQ(LoadImageFile(scrambled, buffer), image.size());
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(image.size())), image);
    // A plain image: the first reader refuses it, the second takes it as it is.
    const std::u16string raw = WriteTemp("trellisk-image-b", image);
    EXPECT_EQ(LoadImageFile(raw, buffer), image.size());
    // Larger than the buffer (with or without its header): refused.
    const std::u16string over = WriteTemp("trellisk-image-c", Bytes(kImageBufferBytes + 13, 0x5A));
    EXPECT_EQ(LoadImageFile(over, buffer), 0u);
    // A file that cannot be opened gives 0, as an oversized one does.
    EXPECT_EQ(LoadImageFile(u"/nonexistent/trellisk-image", buffer), 0u);
    // Reached even after a failed EXPECT, since none of the checks above is an ASSERT.
    for (const auto& p : {scrambled, raw, over}) std::filesystem::remove(std::filesystem::path(p));
}

// Each case: HEX text, the parsed size, and bytes expected at offsets.
TEST(IntelHex, RecordsBoundsAndSize) {
    // The line declares 0x10 bytes at address 0 but carries 700 digits. The case below expects
    // size 0x10 with byte 0 left untouched.
    const std::string longLine = ":10000000" + std::string(700, '1') + "\n";
    const struct {
        const char* what;
        std::string text;
        std::uint64_t size;
        std::vector<std::pair<std::size_t, std::uint8_t>> bytes;
    } cases[] = {
        {"data", ":0400100001020304E2\n:00000001FF\n", 0x14, {{0x10, 1}, {0x13, 4}}},
        {"lines without ':' are skipped, CRLF", "junk\r\n:02000000AABB99\r\n", 2, {{0, 0xAA}, {1, 0xBB}}},
        {"end of file ends the parse", ":00000001FF\n:0100200055AA\n", 0, {{0x20, 0}}},
        {"extended base", ":020000040000FA\n:0100100077AA\n", 0x11, {{0x10, 0x77}}},
        {"extended base past the buffer: not stored, size counts", ":020000040001F9\n:0100000077AA\n", 0x10001, {}},
        {"end exactly at the buffer's end is stored", ":017FFF0042AA\n", 0x8000, {{0x7FFF, 0x42}}},
        {"end past the buffer", ":028000004242AA\n", 0x8002, {}},
        {"odd digit count", ":0100050042A\n", 6, {{5, 0}}},
        {"data past the line", ":04000000AABB\n", 4, {{0, 0}}},
        {"line too long: size counts, nothing stored", longLine, 0x10, {{0, 0}}},
        {"large base and address in 64 bits", ":02000004FFFFFC\n:02FFFF00AABBAA\n", 0xFFFFFFFFull + 2, {}},
        {"last line without a line end", ":0100030099AA", 4, {{3, 0x99}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes buffer(kHexBufferBytes, 0xEE);
        // The reader writes only through this fixed-size span; bytes whose end lies past it are
        // counted in the size but not stored.
        IntelHexReader reader(std::span<std::uint8_t, kHexBufferBytes>(buffer.data(), kHexBufferBytes));
        // Fed in two pieces, split mid-line, as a file read would.
        const std::size_t half = c.text.size() / 2;
        reader.Feed(std::string_view(c.text).substr(0, half));
        reader.Feed(std::string_view(c.text).substr(half));
        // Finish parses the text left after the last line end, as the last case needs.
        reader.Finish();
        EXPECT_EQ(reader.ParsedSize(), c.size);
        for (const auto& [at, value] : c.bytes) EXPECT_EQ(buffer[at], value) << "offset " << at;
    }
}

TEST(IntelHex, RecordCapsSizeAt0x5900) {
    std::string text;
    char line[64];
    // 0x600 records of 16 zero bytes cover 0x6000 bytes. The size is capped at 0x5900, and the
    // all-zero data holds no marker, so there is no block.
    for (unsigned a = 0; a < 0x6000; a += 0x10) {
        std::snprintf(line, sizeof line, ":10%04X00%s00\n", a, std::string(32, '0').c_str());
        text += line;
    }
    const AM_FIRMWARE_DEF f = GamingTxInfo(text);
    EXPECT_EQ(f.size, 0x5900u);
    EXPECT_EQ(f.noIdBlock, 1);
}

// The export reads the file in pieces: a record with the block, its size.
TEST(IntelHex, GamingTransmitterFileThroughTheExport) {
    vdev::ImageSpec spec;
    spec.size = 0x40;
    spec.markerAt = 0x10;
    spec.icKind = 9;
    spec.version = 33;
    const Bytes image = vdev::BuildImage(spec);
    // The extended base of 0 puts the records that follow at their own addresses.
    std::string text = ":020000040000FA\n";
    char line[80];
    // The 0x40-byte image makes four 16-byte data records. Each ends in a 00 checksum and a CRLF
    // line end.
    for (std::size_t at = 0; at < image.size(); at += 16) {
        std::snprintf(line, sizeof line, ":10%04X00", static_cast<unsigned>(at));
        text += line;
        for (std::size_t i = 0; i < 16; ++i) {
            std::snprintf(line, sizeof line, "%02X", image[at + i]);
            text += line;
        }
        text += "00\r\n";
    }
    text += ":00000001FF\r\n";
    const std::u16string path = WriteTemp("trellisk-hex", Bytes(text.begin(), text.end()));
    const AM_FIRMWARE_DEF f = AM_GetGamingTXFirmwareInfo(reinterpret_cast<const am_wchar*>(path.c_str()));
    std::filesystem::remove(std::filesystem::path(path));
    EXPECT_EQ(f.size, 0x40u);
    EXPECT_EQ(f.noIdBlock, 0);
    EXPECT_EQ(f.icKind, 9);
    EXPECT_EQ(f.version, 33);
    EXPECT_EQ(f.sum, vdev::ImageSum(image));
    // A file that cannot be read gives a record of size 0.
    EXPECT_EQ(AM_GetGamingTXFirmwareInfo(reinterpret_cast<const am_wchar*>(u"/nonexistent/trellisk.hex")).size, 0u);
}

TEST(DialogText, FormatsNumbersAndText) {
    // Arguments are used in order and may mix numbers and text. %04X pads 0xAB to 00AB, and %%
    // gives a single percent sign.
    EXPECT_EQ(FormatText(u"原本版本:%d build %d , checksum:%04X", {71LL, 4LL, 0xABLL}), u"原本版本:71 build 4 , checksum:00AB");
    EXPECT_EQ(FormatText(u"裝置: %s\n%d%%", {std::u16string(u"PAR"), 5LL}), u"裝置: PAR\n5%");
    EXPECT_EQ(FormatText(u"%d %d", {1LL}), u"1 d") << "a missing argument leaves its letter";
}
