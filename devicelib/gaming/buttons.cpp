/*
 * Reads and writes one button's four values, each kept in its own EEPROM array at the address
 * ButtonAddress gives. RepointButtons reads the whole table once, decodes each button from that
 * copy, and writes back only the macro buttons whose event-data address is a key of the move map.
 */
#include "devicelib/gaming/buttons.h"

namespace amlib::gaming {

bool ValidButton(const FamilyLayout& f, int profile, int button) {
    return profile >= 0 && profile < kProfiles && button >= 0 && button < f.buttons;
}

bool WriteButton(const Mouse& m, int profile, int button, const ButtonValues& v) {
    const std::uint8_t bytes[] = {v.type, v.v1, v.v2, v.v3};
    // One write per array; the first failure stops the loop, so earlier values may already be
    // written.
    for (int a = 0; a < 4; ++a) {
        const std::uint32_t at = ButtonAddress(*m.layout, profile, button, static_cast<ButtonArray>(a));
        if (!WriteBytes(m, at, std::span<const std::uint8_t>(&bytes[a], 1))) return false;
    }
    return true;
}

bool PointsAtMacro(const ButtonValues& v) { return IsMacroType(v.type) && v.v3 == 0; }

std::uint32_t MacroReference(const ButtonValues& v) {
    // v1 is the low byte: v1 = 0x34, v2 = 0x12, v3 = 0 gives 0x1234.
    return static_cast<std::uint32_t>(v.v3) << 16 | static_cast<std::uint32_t>(v.v2) << 8 | v.v1;
}

ButtonValues ButtonFromTable(const FamilyLayout& f, std::span<const std::uint8_t> table, int profile, int button) {
    std::uint8_t out[4] = {};
    for (int a = 0; a < 4; ++a) {
        // Addresses become offsets into the copy; an offset past its end leaves that value 0.
        const std::uint32_t at = ButtonAddress(f, profile, button, static_cast<ButtonArray>(a)) - ButtonTableBegin(f);
        if (at < table.size()) out[a] = table[at];
    }
    return {out[0], out[1], out[2], out[3]};
}

bool RepointButtons(const Mouse& m, const std::map<std::uint32_t, std::uint32_t>& moved, bool clear,
                    bool& touchedCurrent) {
    touchedCurrent = false;
    if (moved.empty()) return true;
    bool ok = true;
    const std::vector<std::uint8_t> table = ReadRange(m, ButtonTableBegin(*m.layout), ButtonTableEnd(*m.layout), ok);
    if (!ok) return false;
    for (int p = 0; p < kProfiles; ++p) {
        for (int k = 0; k < m.layout->buttons; ++k) {
            ButtonValues v = ButtonFromTable(*m.layout, table, p, k);
            if (!PointsAtMacro(v)) continue;
            const auto it = moved.find(MacroReference(v));
            if (it == moved.end()) continue;
            if (clear) {
                // v3 stays as read, which PointsAtMacro has already required to be 0.
                v.type = v.v1 = v.v2 = 0;
            } else {
                // Only the low 16 bits of the new address are stored: 0x2040 gives v1 = 0x40, v2 =
                // 0x20.
                v.v1 = static_cast<std::uint8_t>(it->second & 0xFF);
                v.v2 = static_cast<std::uint8_t>((it->second >> 8) & 0xFF);
            }
            if (!WriteButton(m, p, k, v)) return false;
            if (p == CurrentProfile(m.rec)) touchedCurrent = true;
        }
    }
    return true;
}

}  // namespace amlib::gaming
