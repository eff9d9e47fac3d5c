// The FAMI transport: commands as file-style writes and reads on the
// interface (overlapped_io.h) instead of feature reports, on the index-th
// listed device.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace amlib {

constexpr std::size_t kFamiReportLength = 32;

// Opens the index-th listed device read-write, writes the first 32 bytes of
// `data`, and unless flags bit 3 (send only) is set sleeps `ms` and reads 32
// bytes into `reply`. 0 when the device cannot be opened or a span is shorter
// than 32 bytes, else 1.
int FamiSendCommand(int index, std::span<const std::uint8_t> data, std::span<std::uint8_t> reply,
                    std::uint32_t ms, std::uint32_t flags);

}  // namespace amlib
