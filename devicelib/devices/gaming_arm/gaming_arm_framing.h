// The gaming receivers' and mice's 64-byte feature reports, report id 1,
// checksum in the last byte: the 8-bit line polls its replies 2 ms apart, the
// ARM line 1 ms apart.
#pragma once

#include "devicelib/devices/feature_transport.h"

namespace amlib::framing {
inline constexpr Framing kGaming8Bit{"gaming 8-bit", 1, 64, ChecksumRule::XorIntoLast, {200, 2}, {200, 2}};
inline constexpr Framing kGamingArm{"gaming ARM", 1, 64, ChecksumRule::XorIntoLast, {200, 1}, {200, 1}};
}  // namespace amlib::framing
