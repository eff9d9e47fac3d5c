// A device's own EEPROM over its feature-report transport, in three steps
// behind the family's command bytes: read a chunk, stage a piece of a block,
// commit the staged block. Families differ only in numbers (report size,
// chunk sizes, waits, where the data sits in the reply) and in whether the
// steps sit between an unlock and a lock request; each hands its EepromSteps
// to EepromRead and EepromWrite. With the record's buffers the steps keep its
// cache (eeprom_cache.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "devicelib/amlib.h"
#include "devicelib/devices/feature_transport.h"

namespace amlib::eeprom {

struct EepromSteps {
    const Framing& framing;
    std::uint8_t head[2];      // the bytes before the sub-command
    std::uint8_t read, stage, commit;
    unsigned readChunk;        // bytes per read request
    std::size_t replyData;     // where the data starts in the reply
    unsigned block;            // bytes per committed block
    unsigned piece;            // bytes per staged piece
    std::uint32_t readMs, stageMs, commitMs;
    std::uint32_t stageFlags, commitFlags;
    // Sent before the first step and after the last (the caller's bytes,
    // zeros after), for a device that takes commands only between its unlock
    // and lock requests; empty: none.
    std::span<const std::uint8_t> unlock = {};
    std::span<const std::uint8_t> lock = {};
};

// `length` bytes from `address` into `data`, from the cache where it holds
// them. 1 done, 0 when a request failed (or no handle, or no data).
int EepromRead(const EepromSteps& s, AM_HANDLE handle, unsigned address, unsigned char* data, unsigned length,
               unsigned char* bufferA, unsigned char* bufferB);
// Stores the bytes in the cache, then writes them block by block. 1 done, 0
// when a request failed (or no handle, or no data).
int EepromWrite(const EepromSteps& s, AM_HANDLE handle, unsigned address, const unsigned char* data,
                unsigned length, unsigned char* bufferA, unsigned char* bufferB);

}  // namespace amlib::eeprom
