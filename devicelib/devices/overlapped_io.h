// File-style writes and reads on a read-write handle, as the transports that
// send commands as writes instead of feature reports use them. Each call is bounded: a transfer still pending after
// its short wait (and a grace of a few milliseconds of polling) is cancelled
// and the short count returned, so a device or a platform that never
// completes cannot hold the caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/hidbus.h"

namespace amlib {

constexpr std::uint32_t kOverlappedWriteWaitMs = 8;
constexpr std::uint32_t kOverlappedReadWaitMs = 20;
// How long a transfer that is still pending after its wait is polled, 1 ms
// apart, before it is cancelled.
constexpr std::uint32_t kOverlappedGraceMs = 4;

// The bytes written; 0 for a null handle.
std::size_t OverlappedWrite(plat::HidHandle h, std::span<const std::uint8_t> data);
// The bytes read; 0 for a null handle.
std::size_t OverlappedRead(plat::HidHandle h, std::span<std::uint8_t> buffer);

// The error the calling thread's last OverlappedWrite or OverlappedRead
// handed on: plat::kHidOk when it completed, plat::kHidErrorIoIncomplete when
// it was still pending and was cancelled, another code when it failed.
std::uint32_t LastTransferError();

}  // namespace amlib
