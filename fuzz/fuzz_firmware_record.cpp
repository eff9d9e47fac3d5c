// The firmware record of any image: the block search near the image's ends,
// the name before the marker, the size and sum.
#include <cstddef>
#include <cstdint>
#include <span>

#include "devicelib/devices/firmware_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const AM_FIRMWARE_DEF f = amlib::firmware::ParseFirmware(std::span<const std::uint8_t>(data, size));
    if (f.size != size || f.noIdBlock > 1) __builtin_trap();
    if (f.modelName[31] != 0 || f.sensorName[31] != 0 || f.imageName[31] != 0) __builtin_trap();
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < size; ++i) sum += data[i];
    if (f.sum != static_cast<std::uint16_t>(sum)) __builtin_trap();
    return 0;
}
