/*
 * Turns raw macro-table bytes into per-slot entries and plans where records go. FreeGaps and
 * BestFit find a hole for a new record, and CompactionPlan packs the remaining records from the
 * area's start in slot order. ParseRecordHead and FillMacroDef turn a record's bytes into a macro
 * definition. skipSlot lets the slot being replaced count as free in every calculation, and
 * nothing here reads or writes the device.
 */
#include "devicelib/gaming/macro_table.h"

#include <algorithm>
#include <cstring>

namespace amlib::gaming {
namespace {

constexpr std::uint32_t kFreeLow = 0x0000, kFreeHigh = 0xFFFF;

// Little-endian, so bytes 0x34, 0x12 give 0x1234; the caller keeps at + 1 inside the span.
std::uint32_t Get16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at] | (b[at + 1] << 8));
}

}  // namespace

MacroTable ParseTable(std::span<const std::uint8_t> block, DataArea area) {
    MacroTable t;
    // A short block leaves every entry default-constructed, i.e. unused.
    if (block.size() < kTableBlockBytes) return t;
    for (int i = 0; i < kMacroSlots; ++i) {
        TableEntry& e = t.slots[static_cast<std::size_t>(i)];
        const std::size_t at = kTableEntryBytes * static_cast<std::size_t>(i);
        e.address = Get16(block, at);
        e.length = Get16(block, at + 2);
        e.mode = block[kModeBytesOffset + static_cast<std::size_t>(i)];
        // Comparing length with end - address cannot overflow. With area [0x100, 0x200), address
        // 0x1F0 and length 0x20 exceed the 0x10 bytes left, so the entry is unused.
        e.used = e.address != kFreeLow && e.address != kFreeHigh && e.length > 0 && e.address >= area.begin &&
                 e.address < area.end && e.length <= area.end - e.address;
    }
    return t;
}

void PutEntry(TableBlock& block, int slot, std::uint32_t address, std::uint32_t length) {
    const std::size_t at = kTableEntryBytes * static_cast<std::size_t>(slot);
    block[at] = static_cast<std::uint8_t>(address & 0xFF);
    block[at + 1] = static_cast<std::uint8_t>((address >> 8) & 0xFF);
    block[at + 2] = static_cast<std::uint8_t>(length & 0xFF);
    block[at + 3] = static_cast<std::uint8_t>((length >> 8) & 0xFF);
}

// SaveMacro subtracts this from the area size, with the replaced slot skipped, to get the room
// left for the new record.
std::uint32_t UsedBytes(const MacroTable& t, int skipSlot) {
    std::uint32_t sum = 0;
    for (int i = 0; i < kMacroSlots; ++i)
        if (i != skipSlot && t.slots[static_cast<std::size_t>(i)].used)
            sum += t.slots[static_cast<std::size_t>(i)].length;
    return sum;
}

int FirstFreeSlot(const MacroTable& t) {
    for (int i = 0; i < kMacroSlots; ++i)
        if (!t.slots[static_cast<std::size_t>(i)].used) return i;
    return -1;
}

std::vector<Gap> FreeGaps(const MacroTable& t, int skipSlot, DataArea area) {
    std::vector<Gap> others;  // the records that stay, as [begin, end)
    for (int i = 0; i < kMacroSlots; ++i) {
        const TableEntry& e = t.slots[static_cast<std::size_t>(i)];
        if (i != skipSlot && e.used) others.push_back({e.address, e.address + e.length});
    }
    // Gaps can only start at the area's start or right after a kept record. Area [100, 200) with
    // records [110, 130) and [150, 160) gives starts 100, 130, 160 and gaps [100, 110), [130,
    // 150), [160, 200).
    std::vector<std::uint32_t> froms = {area.begin};
    for (const Gap& r : others) froms.push_back(r.end);
    std::vector<Gap> gaps;
    for (std::uint32_t from : froms) {
        Gap g{from, area.end};
        bool covered = false;  // `from` inside another record: only a damaged table overlaps records
        for (const Gap& r : others) {
            if (r.begin >= from) g.end = std::min(g.end, r.begin);
            if (r.begin < from && r.end > from) covered = true;
        }
        if (!covered && g.end > g.begin) gaps.push_back(g);
    }
    return gaps;
}

std::optional<Gap> BestFit(const std::vector<Gap>& gaps, std::uint32_t needed) {
    std::optional<Gap> best;
    for (const Gap& g : gaps)
        if (g.end - g.begin >= needed && (!best || g.end - g.begin < best->end - best->begin)) best = g;
    return best;
}

std::vector<Move> CompactionPlan(const MacroTable& t, int skipSlot, DataArea area) {
    std::vector<Move> moves;
    std::uint32_t at = area.begin;
    for (int i = 0; i < kMacroSlots; ++i) {
        const TableEntry& e = t.slots[static_cast<std::size_t>(i)];
        if (i == skipSlot || !e.used) continue;
        // Records already in place still get a move with from equal to to, and Place rewrites
        // their entries too.
        moves.push_back({i, e.address, at, e.length});
        at += e.length;
    }
    return moves;
}

std::optional<RecordHead> ParseRecordHead(std::span<const std::uint8_t> record, std::uint32_t totalLength) {
    if (record.empty() || totalLength == 0) return std::nullopt;
    RecordHead h{};
    h.nameLength = record[0];
    // nameLength comes from a single byte, so adding 1 cannot overflow.
    if (h.nameLength + 1 > totalLength) return std::nullopt;
    // The copy is clamped to the name array and to the bytes actually read.
    const std::size_t kept = std::min<std::size_t>({h.nameLength, kMacroNameBytes, record.size() - 1});
    std::copy_n(record.begin() + 1, kept, h.name.begin());
    return h;
}

void FillMacroDef(AM_GAMING_MACRO_DEF& def, int slot, const TableEntry& entry, std::span<const std::uint8_t> record,
                  bool withData) {
    std::memset(&def, 0, sizeof def);
    def.index = static_cast<std::uint8_t>(slot);
    if (!entry.used) return;
    const std::optional<RecordHead> head = ParseRecordHead(record, entry.length);
    if (!head) return;
    def.valid = 1;
    def.mode = entry.mode;
    def.address = entry.address;
    std::memcpy(def.name, head->name.data(), kMacroNameBytes);
    // The data starts after the length byte and the name.
    def.dataAddress = entry.address + head->nameLength + 1;
    def.totalLength = entry.length;
    // When the whole record was not read, the definition stays valid but has no buffer or data.
    if (!withData || record.size() < entry.length) return;
    def.dataLength = entry.length - head->nameLength - 1;
    def.buffer = new unsigned char[entry.length];
    std::copy_n(record.begin(), entry.length, def.buffer);
    def.data = def.buffer + head->nameLength + 1;
}

}  // namespace amlib::gaming
