// The AIT receiver's feature reports: 9 bytes, report id 0, the XOR of bytes
// 1 to 7 folded into the caller's last byte; busy polled 2 ms apart.
#pragma once

#include "devicelib/devices/feature_transport.h"

namespace amlib::framing {
inline constexpr Framing kAit{"AIT", 0, 9, ChecksumRule::XorFoldLast, {100, 2}, {100, 2}};
}  // namespace amlib::framing
