// The PAR2801 device's 21-byte feature reports, report id 5, no checksum.
// Every program that talks to it holds the same named mutex from the send to
// the reply, so commands of two processes never interleave.
#pragma once

#include "devicelib/devices/feature_transport.h"

namespace amlib::framing {
inline constexpr Framing kPar2801{"PAR2801", 5, 21, ChecksumRule::None, {20, 20}, {20, 20}, ReplyRule::Counted,
                                  u"LOCAL\\am_2801MLIB"};
}  // namespace amlib::framing
