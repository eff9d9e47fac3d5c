// Firmware image builder of the virtual devices. The scrambling key is the
// one named constant the library's reader uses too.
#include "testing/virtual/firmware_images.h"

#include <algorithm>

#include "devicelib/devices/firmware_image.h"
#include "devicelib/devices/par2801/par2801_firmware_key.h"

namespace vdev {

// The filler is a linear congruential sequence started from `seed`, so the same spec always gives
// the same bytes.
std::vector<std::uint8_t> BuildImage(const ImageSpec& spec) {
    std::vector<std::uint8_t> image(spec.size);
    std::uint32_t x = spec.seed * 2654435761u + 1;
    for (auto& b : image) {
        x = x * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(x >> 16);
        // Keeps 0x0C out of the filler, so the block written below holds the first 0x0C that comes
        // from the filler.
        if (b == 0x0C) b = 0x0D;  // no stray marker before the real one
    }
    const std::size_t m = spec.markerAt;
    // The block is left out when it is disabled, would start at 0, or would run past the image end
    // (markerAt + 14 > size).
    if (!spec.withBlock || m + 14 > image.size() || m == 0) return image;
    const std::uint8_t block[14] = {0x0C, 0x12, 0x03, 0x05, spec.model, spec.version, spec.detail, spec.code7,
                                    0, 0, 0, 0, spec.icKind, spec.build};
    std::copy(std::begin(block), std::end(block), image.begin() + static_cast<std::ptrdiff_t>(m));
    // Example with markerAt 64: the tag bytes go at 44 and 45, 46 and 47 keep their filler, 48 to
    // 63 are zeroed and hold up to 16 name bytes, and the block fills 64 to 77.
    if (!spec.name.empty() && m >= 20) {
        image[m - 20] = 0x12;
        image[m - 19] = 0x12;
        std::fill(image.begin() + static_cast<std::ptrdiff_t>(m - 16), image.begin() + static_cast<std::ptrdiff_t>(m), 0);
        std::copy_n(spec.name.begin(), std::min<std::size_t>(spec.name.size(), 16),
                    image.begin() + static_cast<std::ptrdiff_t>(m - 16));
    }
    return image;
}

std::vector<std::uint8_t> ImageFile(const std::vector<std::uint8_t>& image, std::uint8_t headerFlag) {
    using amlib::firmware::kImageKey;
    const std::uint32_t magic = amlib::firmware::kImageFileMagic;
    // The magic is written least significant byte first.
    std::vector<std::uint8_t> file = {static_cast<std::uint8_t>(magic), static_cast<std::uint8_t>(magic >> 8),
                                      static_cast<std::uint8_t>(magic >> 16), static_cast<std::uint8_t>(magic >> 24),
                                      headerFlag, 0, 0, 0, 0, 0, 0, 0};
    for (std::size_t i = 0; i < image.size(); ++i)
        file.push_back(static_cast<std::uint8_t>(image[i] ^ kImageKey[i % kImageKey.size()] ^ (i & 0xFF)));
    return file;
}

std::uint16_t ImageSum(const std::vector<std::uint8_t>& image) {
    std::uint32_t s = 0;
    for (std::uint8_t b : image) s += b;
    // The total wraps modulo 65536.
    return static_cast<std::uint16_t>(s);
}

}  // namespace vdev
