// Settings package archives: bytes in, device pair list out.
#include <cstddef>
#include <cstdint>
#include <span>

#include "app/settings_package.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto pairs = tray::ReadPackagePairs(std::span(data, size));
    if (pairs.size() > tray::kMaxDevicePairs) __builtin_trap();
    return 0;
}
