// The gaming mice's EEPROM tables as the library reads them: a macro table
// block, the records it points at and the button table, all from the input
// (byte 0 picks the family, the rest is the EEPROM from address 0, as long as
// it happens to be). Checks what the allocator relies on: gaps stay inside
// the data area and clear of every record, a best fit holds what was asked,
// compaction packs records from the area's start without overlap.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "devicelib/gaming/buttons.h"
#include "devicelib/gaming/layout.h"
#include "devicelib/gaming/macro_table.h"

using namespace amlib::gaming;

namespace {

void Require(bool ok) {
    if (!ok) std::abort();
}

std::span<const std::uint8_t> Slice(std::span<const std::uint8_t> image, std::uint32_t at, std::uint32_t n) {
    if (at >= image.size()) return {};
    return image.subspan(at, std::min<std::size_t>(n, image.size() - at));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint32_t types[] = {3, 4, 5};
    const FamilyLayout& f = *LayoutFor(types[data[0] % 3]);
    const std::span<const std::uint8_t> image(data + 1, size - 1);
    const std::uint32_t eepromSize = f.type == 5 ? 65536 : f.type == 4 ? 8192 : 16384;
    const DataArea area{f.dataStart, DataEnd(f, eepromSize)};

    const MacroTable t = ParseTable(Slice(image, f.macroTable, kTableBlockBytes), area);
    for (const TableEntry& e : t.slots)
        if (e.used) Require(e.address >= area.begin && e.address + e.length <= area.end);
    const int skip = static_cast<int>(size % 81) - 1;  // -1: none
    const std::vector<Gap> gaps = FreeGaps(t, skip, area);
    for (const Gap& g : gaps) {
        Require(g.begin >= area.begin && g.end <= area.end && g.begin < g.end);
        for (int i = 0; i < kMacroSlots; ++i) {
            const TableEntry& e = t.slots[static_cast<std::size_t>(i)];
            if (i != skip && e.used) Require(e.address + e.length <= g.begin || e.address >= g.end);
        }
    }
    const std::uint32_t needed = static_cast<std::uint32_t>(size * 13 % 4000) + 1;
    if (const auto fit = BestFit(gaps, needed)) Require(fit->end - fit->begin >= needed);
    std::uint32_t at = area.begin;
    for (const Move& mv : CompactionPlan(t, skip, area)) {
        Require(mv.to == at);
        at += mv.length;
    }
    Require(at - area.begin == UsedBytes(t, skip));

    for (int i = 0; i < kMacroSlots; ++i) {
        const TableEntry& e = t.slots[static_cast<std::size_t>(i)];
        AM_GAMING_MACRO_DEF def;
        FillMacroDef(def, i, e, Slice(image, e.address, e.length), true);
        if (def.buffer) Require(def.data >= def.buffer && def.data + def.dataLength == def.buffer + def.totalLength);
        delete[] def.buffer;
    }
    const std::span<const std::uint8_t> buttons =
        Slice(image, ButtonTableBegin(f), ButtonTableEnd(f) - ButtonTableBegin(f));
    for (int p = 0; p < kProfiles; ++p)
        for (int k = 0; k < f.buttons; ++k) {
            const ButtonValues v = ButtonFromTable(f, buttons, p, k);
            if (PointsAtMacro(v)) Require(MacroReference(v) <= 0xFFFF);
        }
    return 0;
}
