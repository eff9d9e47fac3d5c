#include "devicelib/gaming/macro_store.h"

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

#include "devicelib/core/library_state.h"
#include "devicelib/gaming/buttons.h"
#include "devicelib/gaming/live_commands.h"
#include "devicelib/gaming/macro_turns.h"

namespace amlib::gaming {
namespace {

constexpr std::uint32_t kCompactChunk = 32;
constexpr float kCompactFrom = 30.0f, kCompactTo = 70.0f;

std::uint32_t DataAddressOf(const AM_GAMING_MACRO_DEF& d) { return d.valid ? d.dataAddress : 0; }

// The compacted area: every other record read whole and laid out by the plan.
bool Compact(const Mouse& m, const std::vector<Move>& plan, DataArea area, const AM_ITEM_DEF& rec) {
    std::vector<std::uint8_t> image;
    {
        ReadSession session(m);
        for (const Move& mv : plan) {
            std::vector<std::uint8_t> record(mv.length);
            if (!session.Read(mv.from, record)) return false;
            image.insert(image.end(), record.begin(), record.end());
        }
    }
    for (std::size_t done = 0; done < image.size(); done += kCompactChunk) {
        const std::size_t n = std::min<std::size_t>(kCompactChunk, image.size() - done);
        if (!WriteBytes(m, area.begin + static_cast<std::uint32_t>(done), std::span(image).subspan(done, n)))
            return false;
        ReportProgress(rec, kCompactFrom + (kCompactTo - kCompactFrom) * static_cast<float>(done + n) /
                                               static_cast<float>(image.size()));
    }
    return true;
}

int Fail(const AM_ITEM_DEF& rec, float percent, int status, int result) {
    ReportProgress(rec, percent, status);
    return result;
}

}  // namespace

void ReportProgress(const AM_ITEM_DEF& rec, float percent, int status) {
    AM_ITEM_DEF copy = rec;
    AM_GAMING_PROGRESS_DEF payload{};
    payload.device = &copy;
    payload.percent = percent;
    RaiseEvent(AM_EVENT_MACRO_PROGRESS, &payload, 0, status);
}

DataArea AreaOf(const Mouse& m) { return {m.layout->dataStart, DataEnd(*m.layout, EepromSize(m.rec))}; }

MacroList ReadMacroList(const Mouse& m, bool withData, bool& ok) {
    MacroList list;
    ReadSession session(m);
    ok = session.Read(m.layout->macroTable, list.block);
    if (!ok) return list;
    list.table = ParseTable(list.block, AreaOf(m));
    std::vector<std::uint8_t> record;
    for (int i = 0; i < kMacroSlots && ok; ++i) {
        const TableEntry& e = list.table.slots[static_cast<std::size_t>(i)];
        if (e.used) {
            record.assign(withData ? e.length : std::min(e.length, kRecordOverhead), 0);
            ok = session.Read(e.address, record);
        }
        FillMacroDef(list.defs.macros[i], i, e,
                     e.used ? std::span<const std::uint8_t>(record) : std::span<const std::uint8_t>(), withData);
    }
    return list;
}

namespace {

// Where the new record goes, and the old data address of every macro whose
// record moved on the way -> its new one.
struct Placement {
    std::uint32_t address = 0;
    std::map<std::uint32_t, std::uint32_t> moved;
};

// The best-fitting gap, or the end of the other records once they are
// compacted to the area's start (their table block rewritten to match).
std::optional<Placement> Place(const Mouse& m, const MacroList& before, int slot, std::uint32_t needed) {
    const DataArea area = AreaOf(m);
    Placement p;
    if (const std::optional<Gap> fit = BestFit(FreeGaps(before.table, slot, area), needed)) {
        p.address = fit->begin;
        return p;
    }
    const std::vector<Move> plan = CompactionPlan(before.table, slot, area);
    ReportProgress(m.rec, kCompactFrom);
    if (!Compact(m, plan, area, m.rec)) return std::nullopt;
    TableBlock block = before.block;
    PutEntry(block, slot, 0, 0);  // the slot being replaced points nowhere until its record is written
    p.address = area.begin;
    for (const Move& mv : plan) {
        PutEntry(block, mv.slot, mv.to, mv.length);
        const AM_GAMING_MACRO_DEF& d = before.defs.macros[mv.slot];
        if (d.valid && mv.to != mv.from) p.moved[d.dataAddress] = d.dataAddress - mv.from + mv.to;
        p.address = mv.to + mv.length;
    }
    if (!WriteBytes(m, m.layout->macroTable, block)) return std::nullopt;
    return p;
}

bool WriteEntry(const Mouse& m, int slot, std::uint32_t address, std::uint32_t length) {
    TableBlock entry{};
    PutEntry(entry, slot, address, length);
    const std::uint32_t at = kTableEntryBytes * static_cast<std::uint32_t>(slot);
    return WriteBytes(m, m.layout->macroTable + at, std::span<const std::uint8_t>(entry).subspan(at, kTableEntryBytes));
}

// The record goes in before its table entry points at it, and the mode byte
// while the entry is still free, so a mouse that stops answering in between
// leaves a free entry, never one over half-written bytes or with another
// macro's mode. The entry and mode byte are the slot's own: the layout every
// reader uses.
bool WriteMacro(const Mouse& m, int slot, std::uint32_t address, const MacroToSave& macro, std::uint8_t mode) {
    std::vector<std::uint8_t> record(macro.data.size() + kRecordOverhead);
    record[0] = static_cast<std::uint8_t>(kMacroNameBytes);
    std::copy(macro.name.begin(), macro.name.end(), record.begin() + 1);
    std::copy(macro.data.begin(), macro.data.end(), record.begin() + kRecordOverhead);
    if (!WriteBytes(m, address, record)) return false;
    ReportProgress(m.rec, 90);
    return WriteBytes(m, m.layout->macroTable + kModeBytesOffset + static_cast<std::uint32_t>(slot),
                      std::span<const std::uint8_t>(&mode, 1)) &&
           WriteEntry(m, slot, address, static_cast<std::uint32_t>(record.size()));
}

}  // namespace

int SaveMacro(const Mouse& m, int index, const MacroToSave& macro) {
    const AM_ITEM_DEF& rec = m.rec;
    if ((index < 0 || index >= kMacroSlots) && index != 255) return Fail(rec, 0, kStatusInvalid, kOutOfRange);
    const std::uint8_t mode = IsMacroType(macro.mode) ? macro.mode : kMacroTypeFirst;
    const MacroTurn turn(rec.uniqueId);
    if (!turn.Granted()) return Fail(rec, 0, kStatusFailed, kFailed);
    ReportProgress(rec, 0);
    bool ok = true;
    const MacroList before = ReadMacroList(m, false, ok);
    if (!ok) return Fail(rec, 0, kStatusFailed, kFailed);
    ReportProgress(rec, 20);
    const int slot = index == 255 ? FirstFreeSlot(before.table) : index;
    const DataArea area = AreaOf(m);
    const std::uint64_t needed = macro.data.size() + kRecordOverhead;
    if (slot < 0 || needed > kMaxTotalLength) return Fail(rec, 20, kStatusNoRoom, kNoRoom);
    const std::uint32_t room = area.end - area.begin - std::min(area.end - area.begin, UsedBytes(before.table, slot));
    if (room < needed) return Fail(rec, 20, kStatusNoRoom, kNoRoom);

    // A slot being replaced points nowhere before anything is written: the
    // new record often goes over the old one's bytes (best fit counts them as
    // free, and compaction moves records over them), and a mouse lost in the
    // middle must leave the slot old or empty, never its entry over a mix.
    if (before.table.slots[static_cast<std::size_t>(slot)].used && !WriteEntry(m, slot, 0, 0))
        return Fail(rec, 20, kStatusFailed, kFailed);
    std::optional<Placement> place = Place(m, before, slot, static_cast<std::uint32_t>(needed));
    if (!place) return Fail(rec, kCompactFrom, kStatusFailed, kFailed);
    ReportProgress(rec, kCompactTo);
    if (!WriteMacro(m, slot, place->address, macro, mode)) return Fail(rec, kCompactTo, kStatusFailed, kFailed);
    if (const std::uint32_t old = DataAddressOf(before.defs.macros[slot]); old != 0)
        place->moved[old] = place->address + kRecordOverhead;
    bool touchedCurrent = false;
    if (!RepointButtons(m, place->moved, false, touchedCurrent)) return Fail(rec, 90, kStatusFailed, kFailed);
    if (touchedCurrent) SendLive(m, ReloadButtonsCommand(rec.type));
    ReportProgress(rec, 100, kStatusFinished);
    return kDone;
}

int DeleteMacro(const Mouse& m, int index) {
    const AM_ITEM_DEF& rec = m.rec;
    if (index < 0 || index >= kMacroSlots) return Fail(rec, 0, kStatusInvalid, kOutOfRange);
    const MacroTurn turn(rec.uniqueId);
    if (!turn.Granted()) return Fail(rec, 0, kStatusFailed, kFailed);
    AM_GAMING_MACRO_DEF def{};
    if (AM_GamingGetMacroInfo(rec.uniqueId, index, &def, 0) != kDone) return Fail(rec, 0, kStatusFailed, kFailed);
    if (def.valid) {
        const std::uint8_t zero[kTableEntryBytes] = {};
        if (!WriteBytes(m, m.layout->macroTable + kTableEntryBytes * static_cast<std::uint32_t>(index), zero))
            return Fail(rec, 0, kStatusFailed, kFailed);
        bool touchedCurrent = false;
        if (!RepointButtons(m, {{def.dataAddress, 0}}, true, touchedCurrent))
            return Fail(rec, 0, kStatusFailed, kFailed);
        if (touchedCurrent) SendLive(m, ReloadButtonsCommand(rec.type));
    }
    ReportProgress(rec, 100, kStatusFinished);
    return kDone;
}

}  // namespace amlib::gaming
