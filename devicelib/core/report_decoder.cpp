#include "devicelib/core/report_decoder.h"

namespace amlib {

// The report families come in the next change; the decoder reads nothing yet.
void DecodeVendorBlock(const plat::RawInputBlock&) {}
void DecodeVendorReport(std::span<const std::uint8_t>, const std::u16string&) {}

}  // namespace amlib
