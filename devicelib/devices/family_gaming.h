// Gaming mice and receivers (ARM line: types 3 and 4; G4: type 5): the reads
// and writes of the mouse's EEPROM that identification needs and the gaming
// configuration reuses, and where the record keeps the live settings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "devicelib/amlib.h"
#include "devicelib/devices/feature_transport.h"
#include "platform/hidbus.h"

namespace amlib::gaming {

constexpr std::uint32_t kTypeArm = 3;
constexpr std::uint32_t kTypeArm8Bit = 4;
constexpr std::uint32_t kTypeG4 = 5;
constexpr int kDpiLevels = 4;

// Where the record's family data keeps the live settings (offsets in the record).
constexpr std::size_t kProfileOffset = 44;     // current profile, one byte
constexpr std::size_t kDpiLevelOffset = 52;    // current DPI level, one byte
constexpr std::size_t kDpiFirstOffset = 56;    // four 32-bit first DPI bytes
constexpr std::size_t kDpiSecondOffset = 76;   // four 32-bit second DPI bytes
constexpr std::size_t kEepromSizeOffset = 96;  // 32-bit EEPROM size

// The EEPROM address of level 0's DPI pair (level n at + 2n).
constexpr std::uint32_t DpiPairAddress(std::uint32_t type) { return type == kTypeG4 ? 4 : 3; }

// The transport a gaming type speaks: the 8-bit line polls its replies 2 ms
// apart, the ARM line 1 ms apart, the G4 mouse has 9-byte reports.
const Framing& GamingFraming(std::uint32_t type);

// Stores one level's DPI pair in the record's live cache (level < 4).
void StoreDpi(AM_ITEM_DEF& rec, int level, std::uint8_t first, std::uint8_t second);
void StoreDpiLevel(AM_ITEM_DEF& rec, std::uint8_t level);
void StoreEepromSize(AM_ITEM_DEF& rec, std::uint32_t bytes);
// The live cache's pair for a level (for tests and the gaming configuration).
void LoadDpi(const AM_ITEM_DEF& rec, int level, std::uint8_t& first, std::uint8_t& second);
// The DPI table (EEPROM bytes 0 to 15) into the live cache.
void StoreDpiTable(AM_ITEM_DEF& rec, std::span<const std::uint8_t> table);
// Copies bytes read from the EEPROM into the record's mirror (bufferA) and
// marks them valid in bufferB; addresses beyond the mirror are left out.
void Mirror(AM_ITEM_DEF& rec, std::uint32_t address, std::span<const std::uint8_t> bytes);

// ARM-line EEPROM read over the line's transport, in chunks of up to 32 bytes;
// `type` picks the line's command (3: 00 02 lo hi n, 4: 00 01 02 lo hi n).
// False when a chunk's command fails.
bool ArmReadEeprom(plat::HidHandle h, std::uint32_t type, std::uint32_t address, std::span<std::uint8_t> out);

// G4 EEPROM read (00 05 01 lo hi bank n 12, six bytes per report) and write
// (00 09 offset and six bytes per piece, then the commit 00 05 02 lo hi bank
// n 12) over the G4 transport. False when a command fails.
bool G4ReadEeprom(plat::HidHandle h, std::uint32_t address, std::span<std::uint8_t> out);
bool G4WriteEeprom(plat::HidHandle h, std::uint32_t address, std::span<const std::uint8_t> data);

}  // namespace amlib::gaming
