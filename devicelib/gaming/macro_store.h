// Macros in a gaming mouse's EEPROM: reading the table and the records,
// saving (allocation in the best-fitting gap, compaction when none fits,
// re-pointing of the macro buttons) and deleting, with progress events.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "devicelib/gaming/device_io.h"
#include "devicelib/gaming/macro_table.h"

namespace amlib::gaming {

// Event 9's statuses.
constexpr int kStatusFinished = 0x01;
constexpr int kStatusFailed = 0x02;
constexpr int kStatusNoRoom = 0x0A;
constexpr int kStatusInvalid = 0x10;

DataArea AreaOf(const Mouse& m);

struct MacroList {
    TableBlock block{};
    MacroTable table;
    AM_GAMING_MACRO_LIST_DEF defs{};  // with data: the buffers are the caller's
};
// The table block and every used record (its head, or all of it with data).
MacroList ReadMacroList(const Mouse& m, bool withData, bool& ok);

struct MacroToSave {
    std::array<char, kMacroNameBytes> name{};
    std::uint8_t mode = 0;
    std::span<const std::uint8_t> data;
};
int SaveMacro(const Mouse& m, int index, const MacroToSave& macro);
int DeleteMacro(const Mouse& m, int index);
// Raises event 9 for the device with the given status and percent.
void ReportProgress(const AM_ITEM_DEF& rec, float percent, int status = 0);

}  // namespace amlib::gaming
