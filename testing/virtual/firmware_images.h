// Firmware images as the device maker's tools would build them, for the
// virtual devices' updates: an image with its identification block, and the
// image file around it (header, scrambled with the family's image key).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vdev {

struct ImageSpec {
    std::size_t size = 4096;
    std::size_t markerAt = 64;  // where 0C 12 03 05 starts
    bool withBlock = true;
    std::uint8_t icKind = 2, model = 0, detail = 0, version = 71, build = 4;
    std::uint8_t code7 = 0;      // block byte 7 (a transmitter's IC kind lives in the slot)
    std::string name;            // 16 bytes before the block, tagged 12 12, when not empty
    std::uint32_t seed = 1;      // the filler bytes
};

std::vector<std::uint8_t> BuildImage(const ImageSpec& spec);
// 12-byte header (magic, byte 4 = `headerFlag`), then the image scrambled.
std::vector<std::uint8_t> ImageFile(const std::vector<std::uint8_t>& image, std::uint8_t headerFlag = 0);
std::uint16_t ImageSum(const std::vector<std::uint8_t>& image);

}  // namespace vdev
