// The second image file reader: the file as it is, refused when it does not
// fit the buffer.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "devicelib/devices/firmware_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::size_t room = (data[0] | (data[1] << 8)) % 8192;
    const std::span<const std::uint8_t> file(data + 2, size - 2);
    std::vector<std::uint8_t> buffer(room, 0xEE);
    const std::size_t n = amlib::firmware::ReadRawImage(file, buffer);
    if (file.size() <= room ? n != file.size() : n != 0) __builtin_trap();
    if (n != 0 && std::memcmp(buffer.data(), file.data(), n) != 0) __builtin_trap();
    return 0;
}
