// The Intel HEX reader over any text, fed in two pieces split where the
// first byte says: no record may land outside the 32 768-byte buffer, and
// the record keeps its size cap.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "devicelib/devices/firmware_image.h"

using namespace amlib::firmware;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t split = text.empty() ? 0 : data[0] % (text.size() + 1);
    std::vector<std::uint8_t> buffer(kHexBufferBytes);
    IntelHexReader reader(std::span<std::uint8_t, kHexBufferBytes>(buffer.data(), kHexBufferBytes));
    reader.Feed(text.substr(0, split));
    reader.Feed(text.substr(split));
    reader.Finish();
    const AM_FIRMWARE_DEF f = GamingTxRecord(buffer, reader.ParsedSize());
    if (f.size > kGamingTxMaxSize || f.size > reader.ParsedSize()) __builtin_trap();
    return 0;
}
