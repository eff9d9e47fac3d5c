// The macro table as stored in the mouse: 80 entries of (record address,
// total length), 16-bit little-endian each, then 80 mode bytes; the records
// are packed into the data area behind it. Everything here works on bytes
// already read from the EEPROM, within the spans it is given.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "devicelib/amlib.h"
#include "devicelib/gaming/layout.h"

namespace amlib::gaming {

struct TableEntry {
    bool used = false;
    std::uint32_t address = 0;
    std::uint32_t length = 0;  // name length byte, name and data
    std::uint8_t mode = 0;
};

using TableBlock = std::array<std::uint8_t, kTableBlockBytes>;

struct MacroTable {
    std::array<TableEntry, kMacroSlots> slots;
};

// The area a table's records may occupy: [begin, end).
struct DataArea {
    std::uint32_t begin;
    std::uint32_t end;
};

// Reads the table block (a shorter span reads as all free entries). An entry
// whose address is 0 or 0xFFFF is free; so is one whose record would not lie
// wholly inside the data area (a damaged entry is never followed outside it).
MacroTable ParseTable(std::span<const std::uint8_t> block, DataArea area);
// Puts one slot's entry (address, total length) into a table block.
void PutEntry(TableBlock& block, int slot, std::uint32_t address, std::uint32_t length);

// Bytes the used records take, leaving out one slot (-1: none).
std::uint32_t UsedBytes(const MacroTable& t, int skipSlot);
// The first free slot, or -1.
int FirstFreeSlot(const MacroTable& t);

struct Gap {
    std::uint32_t begin;
    std::uint32_t end;
};
// The free gaps, ignoring `skipSlot`: one from the area's start and one from
// the end of every used record, each up to the nearest record start at or
// after it (or the area's end); empty gaps are left out. In that order.
std::vector<Gap> FreeGaps(const MacroTable& t, int skipSlot, DataArea area);
// The smallest gap that holds `needed` bytes, the first of equal sizes.
std::optional<Gap> BestFit(const std::vector<Gap>& gaps, std::uint32_t needed);

// One record's move when the area is compacted: the other records laid out
// one after another from the area's start, in slot order.
struct Move {
    int slot;
    std::uint32_t from;
    std::uint32_t to;
    std::uint32_t length;
};
std::vector<Move> CompactionPlan(const MacroTable& t, int skipSlot, DataArea area);

// One record's head: the name length byte and up to 32 name bytes, within the
// record's total length. Nullopt when the name does not fit the record.
struct RecordHead {
    std::uint32_t nameLength;
    std::array<char, kMacroNameBytes> name;
};
std::optional<RecordHead> ParseRecordHead(std::span<const std::uint8_t> record, std::uint32_t totalLength);

// A macro definition for slot `slot` from its table entry and the bytes read
// at its address (the head, or the whole record when `withData`: then
// def.buffer is a new array of the record's length, the caller's to free).
void FillMacroDef(AM_GAMING_MACRO_DEF& def, int slot, const TableEntry& entry, std::span<const std::uint8_t> record,
                  bool withData);

}  // namespace amlib::gaming
