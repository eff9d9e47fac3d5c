// The PAR receiver's 65-byte feature requests. Every command to the receiver
// sits between its unlock and its lock request; the receiver ignores commands
// outside that frame.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>

#include "devicelib/devices/feature_transport.h"
#include "devicelib/devices/par2403/par2403_framing.h"

namespace amlib::par2403 {

using Report = std::array<std::uint8_t, framing::kPar2403.length>;
inline constexpr Report kUnlock = {0x88, 0x92, 0x9D, 0x56, 0x26, 0x64, 0x89, 0x54};
inline constexpr Report kLock = {0x00, 0x00, 0x0C, 0x12, 0x03, 0x05, 0x12, 0x00};

// The given leading bytes, zeros after.
inline Report Request(std::initializer_list<std::uint8_t> bytes) {
    Report r{};
    std::copy_n(bytes.begin(), std::min(bytes.size(), r.size()), r.begin());
    return r;
}

// One request over the PAR2403 transport; the reply is zeroed first.
inline int Send(plat::HidHandle h, Report request, Report& reply, std::uint32_t ms, std::uint32_t flags) {
    reply.fill(0);
    return SendFeatureCommand(h, framing::kPar2403, request, reply, ms, flags);
}

}  // namespace amlib::par2403
