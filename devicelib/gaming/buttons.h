// The button table in the EEPROM: one button's four values, written one byte
// each, and the macro buttons that point at a macro's event data.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "devicelib/gaming/device_io.h"

namespace amlib::gaming {

struct ButtonValues {
    std::uint8_t type = 0, v1 = 0, v2 = 0, v3 = 0;
};

bool ValidButton(const FamilyLayout& f, int profile, int button);
bool WriteButton(const Mouse& m, int profile, int button, const ButtonValues& v);

// A button that runs a macro: type 8 to 10, value 3 = 0, values 1 and 2 the
// 16-bit address of the macro's event data.
bool PointsAtMacro(const ButtonValues& v);
std::uint32_t MacroReference(const ButtonValues& v);

// One button's values from a copy of the button table that starts at
// ButtonTableBegin (bounded by the span: a short copy reads zeros).
ButtonValues ButtonFromTable(const FamilyLayout& f, std::span<const std::uint8_t> table, int profile, int button);

// Moves every macro button whose data address is a key of `moved` to the
// mapped address (zero: clears type and values 1 and 2, value 3 stays).
// `touchedCurrent` tells whether a button of the current profile changed.
bool RepointButtons(const Mouse& m, const std::map<std::uint32_t, std::uint32_t>& moved, bool clear,
                    bool& touchedCurrent);

}  // namespace amlib::gaming
