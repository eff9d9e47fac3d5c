/*
 * Reads and writes the gaming settings kept at fixed byte offsets inside the AM_ITEM_DEF record.
 * Put32 and Get32 copy raw 32-bit values at those offsets. Each DPI level stores its first and
 * second byte in two parallel arrays of four slots. StoreDpiTable fills those slots from the
 * EEPROM's DPI table, and Mirror copies EEPROM reads into bufferA while flagging the same
 * addresses in bufferB.
 */
#include "devicelib/devices/family_gaming.h"

#include <algorithm>
#include <cstring>

#include "devicelib/devices/gaming_arm/gaming_arm_framing.h"
#include "devicelib/devices/gaming_g4/gaming_g4_framing.h"

namespace amlib::gaming {
namespace {

constexpr std::size_t kMirrorBytes = 65536;  // bufferA and bufferB of a gaming record

void Put32(AM_ITEM_DEF& rec, std::size_t offset, std::uint32_t v) {
    std::memcpy(reinterpret_cast<unsigned char*>(&rec) + offset, &v, sizeof v);
}

std::uint32_t Get32(const AM_ITEM_DEF& rec, std::size_t offset) {
    std::uint32_t v;
    std::memcpy(&v, reinterpret_cast<const unsigned char*>(&rec) + offset, sizeof v);
    return v;
}

}  // namespace

const Framing& GamingFraming(std::uint32_t type) {
    // Type 5 selects G4 and type 4 selects the 8-bit framing. Any other type falls back to the ARM
    // framing.
    if (type == kTypeG4) return framing::kGamingG4;
    return type == kTypeArm8Bit ? framing::kGaming8Bit : framing::kGamingArm;
}

void StoreDpi(AM_ITEM_DEF& rec, int level, std::uint8_t first, std::uint8_t second) {
    if (level < 0 || level >= kDpiLevels) return;
    // For example, level 2 stores first at offset 56+8=64 and second at 76+8=84, each widened to
    // 32 bits.
    Put32(rec, kDpiFirstOffset + 4 * static_cast<std::size_t>(level), first);
    Put32(rec, kDpiSecondOffset + 4 * static_cast<std::size_t>(level), second);
}

void LoadDpi(const AM_ITEM_DEF& rec, int level, std::uint8_t& first, std::uint8_t& second) {
    first = second = 0;
    if (level < 0 || level >= kDpiLevels) return;
    // Only the low byte of each slot is returned. An out-of-range level leaves both outputs at 0.
    first = static_cast<std::uint8_t>(Get32(rec, kDpiFirstOffset + 4 * static_cast<std::size_t>(level)));
    second = static_cast<std::uint8_t>(Get32(rec, kDpiSecondOffset + 4 * static_cast<std::size_t>(level)));
}

void StoreDpiLevel(AM_ITEM_DEF& rec, std::uint8_t level) {
    reinterpret_cast<unsigned char*>(&rec)[kDpiLevelOffset] = level;
}

void StoreEepromSize(AM_ITEM_DEF& rec, std::uint32_t bytes) { Put32(rec, kEepromSizeOffset, bytes); }

void StoreDpiTable(AM_ITEM_DEF& rec, std::span<const std::uint8_t> table) {
    const std::uint32_t base = DpiPairAddress(rec.type);
    for (int n = 0; n < kDpiLevels; ++n) {
        const std::size_t at = base + 2 * static_cast<std::size_t>(n);
        // For G4 the base is 4, so level 3 reads bytes 10 and 11 and needs table.size() > 11. A
        // level whose pair lies past the table's end keeps its cached value.
        if (at + 1 < table.size()) StoreDpi(rec, n, table[at], table[at + 1]);
    }
}

void Mirror(AM_ITEM_DEF& rec, std::uint32_t address, std::span<const std::uint8_t> bytes) {
    if (!rec.bufferA || !rec.bufferB || address >= kMirrorBytes) return;
    // The copy is clamped to the mirror's end. For example, address 65530 with 10 bytes copies 6.
    const std::size_t n = std::min<std::size_t>(bytes.size(), kMirrorBytes - address);
    std::copy_n(bytes.begin(), n, rec.bufferA + address);
    std::fill_n(rec.bufferB + address, n, 1);
}

}  // namespace amlib::gaming
