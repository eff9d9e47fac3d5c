// The Muchip receiver's transport: commands as file-style writes and reads
// on the interface (overlapped_io.h) instead of feature reports.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/hidbus.h"

namespace amlib {

// Reads of a Muchip reply at most, each followed (while the reply has not
// come) by the request again with its retry mark.
constexpr int kMuchipRounds = 12;
constexpr std::size_t kMuchipRetryMarkByte = 1;
constexpr std::uint8_t kMuchipRetryMark = 1;

// Writes `request`; when a reply is wanted, reads it, and while the read
// stays incomplete marks the request as a retry (byte 1 = 1), cancels and
// writes it again, twelve reads at most. Always 1: callers check the reply
// bytes.
int MuchipSendCommand(plat::HidHandle h, std::span<std::uint8_t> request, std::span<std::uint8_t> reply,
                      bool wantReply);

}  // namespace amlib
