// The PAR2403 receiver's 65-byte feature reports, report id 0, checksum in
// the last byte. Its reply is read against a time budget that starts right
// after the send (the caller's milliseconds), not after a fixed wait.
#pragma once

#include "devicelib/devices/feature_transport.h"

namespace amlib::framing {
inline constexpr Framing kPar2403{"PAR2403", 0, 65, ChecksumRule::XorIntoLast, {200, 1}, {0, 1},
                                  ReplyRule::TimeBudget};
}  // namespace amlib::framing
