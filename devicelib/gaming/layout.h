// Where a gaming mouse keeps its settings in its EEPROM, per family: the DPI
// pairs, the option bytes, the button table of five profiles, the macro table
// with its mode bytes and the packed macro data area behind it.
#pragma once

#include <cstdint>

#include "devicelib/amlib.h"

namespace amlib::gaming {

constexpr int kProfiles = 5;
constexpr int kMacroSlots = 80;
constexpr int kDpiLevelCount = 4;
constexpr std::uint32_t kTableEntryBytes = 4;
constexpr std::uint32_t kModeBytesOffset = 320;  // mode bytes follow the 80 table entries
constexpr std::uint32_t kTableBlockBytes = 400;  // entries and mode bytes, read and written as one block
constexpr std::uint32_t kMacroNameBytes = 32;    // records written here always carry a 32-byte name
constexpr std::uint32_t kRecordOverhead = 1 + kMacroNameBytes;
constexpr std::uint32_t kMaxTotalLength = 0xFFFF;  // the table keeps a 16-bit length
constexpr std::uint8_t kMacroTypeFirst = 8, kMacroTypeLast = 10;

// The four one-byte arrays of a profile's button table.
enum class ButtonArray : int { Type = 0, Value1 = 1, Value2 = 2, Value3 = 3 };

struct FamilyLayout {
    std::uint32_t type;
    int buttons;                  // per profile
    std::uint32_t buttonBase;     // profile 0's type array
    std::uint32_t profileStride;  // bytes per profile
    std::uint32_t arrayStride;    // from one array to the next
    std::uint32_t macroTable;     // 80 entries, then 80 mode bytes
    std::uint32_t dataStart;      // the macro data area
    std::uint32_t dpiBase;        // level n's pair at dpiBase + 2n
    std::uint32_t angleByte;      // bit 0: angle snapping
    bool autoSpeed;               // byte 15, bit n for level n
};

// The layout of a gaming family; null for every other device type.
const FamilyLayout* LayoutFor(std::uint32_t type);

std::uint32_t ButtonAddress(const FamilyLayout& f, int profile, int button, ButtonArray array);
// The button table's first and one-past-last byte.
std::uint32_t ButtonTableBegin(const FamilyLayout& f);
std::uint32_t ButtonTableEnd(const FamilyLayout& f);

// The end of the macro data area for a mouse whose record gives this EEPROM size.
std::uint32_t DataEnd(const FamilyLayout& f, std::uint32_t eepromSize);

// The EEPROM size, current profile and current DPI level the record keeps.
std::uint32_t EepromSize(const AM_ITEM_DEF& rec);
int CurrentProfile(const AM_ITEM_DEF& rec);
int CurrentDpiLevel(const AM_ITEM_DEF& rec);

constexpr bool IsMacroType(std::uint8_t type) { return type >= kMacroTypeFirst && type <= kMacroTypeLast; }

}  // namespace amlib::gaming
