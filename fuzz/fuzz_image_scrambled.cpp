// The first image file reader (header, magic, descrambling, the block check)
// over any file bytes and a buffer whose size the input chooses, so files
// larger than their buffer come up too.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "devicelib/devices/firmware_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::size_t room = (data[0] | (data[1] << 8)) % 8192;
    const std::span<const std::uint8_t> file(data + 2, size - 2);
    std::vector<std::uint8_t> buffer(room, 0xEE);
    const std::size_t n = amlib::firmware::ReadScrambledImage(file, buffer);
    if (n > room) __builtin_trap();
    if (n != 0 && n + 12 != file.size()) __builtin_trap();
    if (n != 0)
        for (std::size_t i = n; i < room; ++i)
            if (buffer[i] != 0) __builtin_trap();  // zeroed past the image
    return 0;
}
