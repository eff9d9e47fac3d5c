// The two chip families that talk through file-style writes and reads
// instead of feature reports.
#pragma once

#include <cstdint>
#include <span>

#include "platform/hidbus.h"

namespace amlib {

constexpr std::size_t kFamiReportLength = 32;
// Reads of a Muchip reply at most, each followed (while the reply has not
// come) by the request again with its retry mark.
constexpr int kMuchipRounds = 12;
constexpr std::size_t kMuchipRetryMarkByte = 1;
constexpr std::uint8_t kMuchipRetryMark = 1;

// Opens the index-th listed device read-write, writes the first 32 bytes of
// `data`, and unless flags bit 3 (send only) is set sleeps `ms` and reads 32
// bytes into `reply`. 0 when the device cannot be opened or a span is shorter
// than 32 bytes, else 1.
int FamiSendCommand(int index, std::span<const std::uint8_t> data, std::span<std::uint8_t> reply,
                    std::uint32_t ms, std::uint32_t flags);

// Writes `request`; when a reply is wanted, reads it, and while the read
// stays incomplete marks the request as a retry (byte 1 = 1), cancels and
// writes it again, twelve reads at most. Always 1: callers check the reply
// bytes.
int MuchipSendCommand(plat::HidHandle h, std::span<std::uint8_t> request, std::span<std::uint8_t> reply,
                      bool wantReply);

}  // namespace amlib
