// The exported firmware operations: the upgrade in both forms (on a thread of
// its own, so the export returns before the upgrade starts) and the gaming
// transmitter image's record.
#include <filesystem>
#include <fstream>
#include <vector>

#include "devicelib/amlib.h"
#include "devicelib/devices/firmware_image.h"
#include "devicelib/devices/firmware_upgrade.h"
#include "platform/guarded.h"

namespace {

constexpr std::size_t kMaxPathChars = 2047;
constexpr std::size_t kReadPiece = 4096;

std::u16string PathText(const am_wchar* path) {
    std::u16string p;
    if (!path) return p;
    for (std::size_t i = 0; i < kMaxPathChars && path[i]; ++i) p.push_back(static_cast<char16_t>(path[i]));
    return p;
}

}  // namespace

extern "C" {

AMLIB_API int AMLIB_CALL AM_UpgradeFirmware(unsigned int uniqueId, const unsigned char* image, int size,
                                            int noConfirm, int showMessages) try {
    std::vector<std::uint8_t> copy;
    if (image && size > 0) copy.assign(image, image + size);
    return amlib::firmware::StartUpgradeThread(uniqueId, std::move(copy), noConfirm, showMessages);
} catch (...) {
    return plat::Contained(0);
}

// The file is read in pieces into the reader, which keeps its lines bounded.
AMLIB_API AM_FIRMWARE_DEF AMLIB_CALL AM_GetGamingTXFirmwareInfo(const am_wchar* path) try {
    using namespace amlib::firmware;
    std::vector<std::uint8_t> buffer(kHexBufferBytes);
    IntelHexReader reader(std::span<std::uint8_t, kHexBufferBytes>(buffer.data(), kHexBufferBytes));
    std::ifstream in(std::filesystem::path(PathText(path)), std::ios::binary);
    char piece[kReadPiece];
    while (in && !reader.Ended()) {
        in.read(piece, sizeof piece);
        reader.Feed(std::string_view(piece, static_cast<std::size_t>(in.gcount())));
    }
    reader.Finish();
    return GamingTxRecord(buffer, reader.ParsedSize());
} catch (...) {
    return plat::Contained(AM_FIRMWARE_DEF{});
}

}  // extern "C"

AMLIB_API int AMLIB_CALL AM_UpgradeFirmware(unsigned int uniqueId, const am_wchar* path, int noConfirm,
                                            int showMessages) try {
    return amlib::firmware::StartUpgradeThread(uniqueId, PathText(path), noConfirm, showMessages);
} catch (...) {
    return plat::Contained(0);
}
