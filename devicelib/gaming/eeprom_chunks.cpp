/*
 * Holds the EEPROM read and write operations of the three gaming families, with a matching export
 * for each. Reads go through the family's read helper and, on success, copy the bytes into the
 * record's mirror. ARM-line writes are built here as 64-byte feature requests, each holding the
 * family head, a little-endian 16-bit address, a count and up to 32 data bytes, with a pause after
 * each one. G4 writes are handed to G4WriteEeprom whole. Each operation returns 1 on success and 0
 * on failure.
 */
#include "devicelib/gaming/eeprom_chunks.h"

#include <algorithm>
#include <array>
#include <span>

#include "devicelib/devices/family_gaming.h"
#include "devicelib/devices/feature_transport.h"
#include "platform/platform.h"

namespace amlib::gaming {
namespace {

constexpr std::size_t kMirrorBytes = 65536;  // bufferA and bufferB of a gaming record
// Data bytes in each write request. The largest request ends at byte 38 of 64.
constexpr std::size_t kWriteChunk = 32;
// Write chunk heads (byte 0 becomes the report id): ARM 00 03 lo hi n data,
// the 8-bit line 00 01 03 lo hi n data.
constexpr std::uint8_t kWriteArm[] = {0x00, 0x03};
constexpr std::uint8_t kWrite8Bit[] = {0x00, 0x01, 0x03};

// Copies the bytes into bufferA and sets bufferB to 1 for each, stopping at the 64 KiB mirror end.
// For example, address 65530 with 10 bytes mirrors 6 of them. Null buffers or an address past the
// end mirror nothing.
void MirrorBytes(unsigned char* bufferA, unsigned char* bufferB, std::uint32_t address,
                 std::span<const std::uint8_t> bytes) {
    if (!bufferA || !bufferB || address >= kMirrorBytes) return;
    const std::size_t n = std::min<std::size_t>(bytes.size(), kMirrorBytes - address);
    std::copy_n(bytes.begin(), n, bufferA + address);
    std::fill_n(bufferB + address, n, 1);
}

int ArmRead(std::uint32_t type, AM_HANDLE h, unsigned int address, unsigned char* data, unsigned int length,
            unsigned char* bufferA, unsigned char* bufferB) {
    // Null data with a non-zero length is refused. A zero length goes through with an empty span.
    if (!data && length) return 0;
    std::span<std::uint8_t> out(data, length);
    if (!ArmReadEeprom(static_cast<plat::HidHandle>(h), type, address, out)) return 0;
    MirrorBytes(bufferA, bufferB, address, out);
    return 1;
}

int ArmWrite(std::uint32_t type, AM_HANDLE h, unsigned int address, const unsigned char* data,
             unsigned int length, unsigned char* bufferA, unsigned char* bufferB) {
    if (!data && length) return 0;
    const std::span<const std::uint8_t> in(data, length);
    const std::span<const std::uint8_t> head =
        type == kTypeArm8Bit ? std::span<const std::uint8_t>(kWrite8Bit) : std::span<const std::uint8_t>(kWriteArm);
    // For example, 70 bytes go out as chunks of 32, 32 and 6 at address, address + 32 and address
    // + 64.
    for (std::size_t done = 0; done < in.size(); done += kWriteChunk) {
        const std::size_t n = std::min(kWriteChunk, in.size() - done);
        const std::uint32_t at = address + static_cast<std::uint32_t>(done);
        std::array<std::uint8_t, 64> request = {}, reply = {};
        std::copy(head.begin(), head.end(), request.begin());
        std::size_t i = head.size();
        // Only the low 16 bits of each chunk address reach the request.
        request[i++] = static_cast<std::uint8_t>(at & 0xFF);
        request[i++] = static_cast<std::uint8_t>((at >> 8) & 0xFF);
        request[i++] = static_cast<std::uint8_t>(n);
        std::copy_n(in.begin() + static_cast<std::ptrdiff_t>(done), n,
                    request.begin() + static_cast<std::ptrdiff_t>(i));
        // The first failed chunk ends the write. The chunks before it are already written and
        // mirrored. The reply is not examined.
        if (SendFeatureCommand(static_cast<plat::HidHandle>(h), GamingFraming(type), request, reply, 0, 0) !=
            kTransportDone)
            return 0;
        MirrorBytes(bufferA, bufferB, at, in.subspan(done, n));
        // The pause follows every chunk, the last included.
        plat::SleepMs(kArmChunkPauseMs);
    }
    return 1;
}

}  // namespace

int AMLIB_CALL ArmEepromRead(AM_HANDLE h, unsigned int address, unsigned char* data, unsigned int length,
                             unsigned char* bufferA, unsigned char* bufferB) {
    return ArmRead(kTypeArm, h, address, data, length, bufferA, bufferB);
}

int AMLIB_CALL Arm8BitEepromRead(AM_HANDLE h, unsigned int address, unsigned char* data, unsigned int length,
                                 unsigned char* bufferA, unsigned char* bufferB) {
    return ArmRead(kTypeArm8Bit, h, address, data, length, bufferA, bufferB);
}

// Like ArmRead, but with the G4 read helper, which takes no type.
int AMLIB_CALL G4EepromRead(AM_HANDLE h, unsigned int address, unsigned char* data, unsigned int length,
                            unsigned char* bufferA, unsigned char* bufferB) {
    if (!data && length) return 0;
    std::span<std::uint8_t> out(data, length);
    if (!G4ReadEeprom(static_cast<plat::HidHandle>(h), address, out)) return 0;
    MirrorBytes(bufferA, bufferB, address, out);
    return 1;
}

int AMLIB_CALL ArmEepromWrite(AM_HANDLE h, unsigned int address, const unsigned char* data, unsigned int length,
                              unsigned char* bufferA, unsigned char* bufferB) {
    return ArmWrite(kTypeArm, h, address, data, length, bufferA, bufferB);
}

int AMLIB_CALL Arm8BitEepromWrite(AM_HANDLE h, unsigned int address, const unsigned char* data, unsigned int length,
                                  unsigned char* bufferA, unsigned char* bufferB) {
    return ArmWrite(kTypeArm8Bit, h, address, data, length, bufferA, bufferB);
}

int AMLIB_CALL G4EepromWrite(AM_HANDLE h, unsigned int address, const unsigned char* data, unsigned int length,
                             unsigned char* bufferA, unsigned char* bufferB) {
    if (!data && length) return 0;
    // G4WriteEeprom stages each 32-byte chunk in six-byte pieces, commits it
    // and pauses 2 ms; the mirror takes the bytes once the whole write went through.
    const std::span<const std::uint8_t> in(data, length);
    if (!G4WriteEeprom(static_cast<plat::HidHandle>(h), address, in)) return 0;
    MirrorBytes(bufferA, bufferB, address, in);
    return 1;
}

}  // namespace amlib::gaming
