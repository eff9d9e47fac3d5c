// The G4 gaming mouse's 9-byte feature reports, report id 0: the checksum in
// the last byte, except for command 9, which carries its own last byte.
#pragma once

#include "devicelib/devices/feature_transport.h"

namespace amlib::framing {
inline constexpr Framing kGamingG4{"gaming G4", 0, 9, ChecksumRule::XorUnlessCommand9, {200, 1}, {200, 1}};
}  // namespace amlib::framing
