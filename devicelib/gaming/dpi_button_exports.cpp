// The exported DPI and button operations of the gaming mice.
#include <array>
#include <cstring>
#include <mutex>

#include "devicelib/amlib.h"
#include "devicelib/devices/device_list.h"
#include "devicelib/devices/family_gaming.h"
#include "devicelib/gaming/buttons.h"
#include "devicelib/gaming/device_io.h"
#include "devicelib/gaming/live_commands.h"
#include "devicelib/gaming/macro_store.h"
#include "platform/guarded.h"

using namespace amlib::gaming;

namespace {

constexpr std::uint32_t kOptionsTableBytes = 16;  // DPI pairs and option bytes at 0 to 15
// The last byte of the 16-byte table read by AM_GamingGetDpiInfo, holding one auto-speed bit per
// DPI level.
constexpr std::uint32_t kAutoSpeedByte = 15;
// Value-3 bytes of a macro-type button for which no macro name is looked up.
constexpr std::uint8_t kUnassignedA = 0xFF, kUnassignedB = 0xFE;
constexpr std::size_t kDescriptionButtons = 20;  // the description's button defaults start here
constexpr std::size_t kScratchBytes = 256;
constexpr std::size_t kMacroNameCopy = 62;

// Folds every transport result other than kDone into kFailed, so the exports answer only 1 or 0
// for the send.
int Sent(int transportResult) { return transportResult == kDone ? kDone : kFailed; }

int SendCommand(const Mouse& m, const Command& c) { return Sent(SendLive(m, c)); }

// The device list's own record keeps the live DPI cache.
void CacheDpi(unsigned int uniqueId, int level, std::uint8_t first, std::uint8_t second) {
    std::lock_guard<std::mutex> lock(amlib::Lists().lock);
    // The cache is written to the list's record under the list lock, not to the caller's copy. A
    // device removed since the look-up is skipped.
    if (AM_ITEM_DEF* rec = amlib::FindDeviceByUniqueIdLocked(uniqueId)) StoreDpi(*rec, level, first, second);
}

// Read-modify-write of one byte. For example, b = 0x05 with mask 0x01 and set false becomes 0x04.
// Nothing else is changed when the read fails.
int ChangeByte(const Mouse& m, std::uint32_t address, std::uint8_t mask, bool set) {
    std::uint8_t b = 0;
    if (!ReadBytes(m, address, std::span<std::uint8_t>(&b, 1))) return kFailed;
    b = set ? static_cast<std::uint8_t>(b | mask) : static_cast<std::uint8_t>(b & ~mask);
    return WriteBytes(m, address, std::span<const std::uint8_t>(&b, 1)) ? kDone : kFailed;
}

AM_GAMING_BUTTON_INFO Info(const ButtonValues& v) {
    AM_GAMING_BUTTON_INFO info{};
    info.type = v.type;
    info.value1 = v.v1;
    info.value2 = v.v2;
    info.value3 = v.v3;
    return info;
}

}  // namespace

extern "C" {

// An unknown device or a level outside 0 to 3 returns the zeroed info without touching the EEPROM.
AMLIB_API AM_GAMING_DPI_INFO AMLIB_CALL AM_GamingGetDpiInfo(unsigned int uniqueId, int level) try {
    AM_GAMING_DPI_INFO info{};
    const auto m = FindMouse(uniqueId);
    if (!m || level < 0 || level >= kDpiLevelCount) return info;
    std::array<std::uint8_t, kOptionsTableBytes> table = {};
    if (!ReadBytes(*m, 0, table)) return info;
    // For example, the ARM layout's dpiBase of 3 with level 2 gives bytes 7 and 8. The highest
    // index for any layout stays below 16.
    const std::uint32_t at = m->layout->dpiBase + 2 * static_cast<std::uint32_t>(level);
    info.first = table[at];
    info.second = table[at + 1];
    // Only families with auto speed fill flags. Level 1 with byte 15 = 0x06 gives 1.
    if (m->layout->autoSpeed) info.flags = (table[kAutoSpeedByte] >> level) & 1;
    CacheDpi(uniqueId, level, info.first, info.second);
    return info;
} catch (...) {
    return plat::Contained(AM_GAMING_DPI_INFO{});
}

AMLIB_API int AMLIB_CALL AM_GamingSaveDPI(unsigned int uniqueId, int level, unsigned char first,
                                          unsigned char second) try {
    const auto m = FindMouse(uniqueId);
    // Unknown device gives 256, a bad level gives 5, a failed EEPROM write gives 0.
    if (!m) return kUnsupported;
    if (level < 0 || level >= kDpiLevelCount) return kOutOfRange;
    const std::uint8_t pair[] = {first, second};
    if (!WriteBytes(*m, m->layout->dpiBase + 2 * static_cast<std::uint32_t>(level), pair)) return kFailed;
    CacheDpi(uniqueId, level, first, second);
    // The pair is always stored and cached. Only the level the record marks as current is also
    // sent live, and then the send result is the answer.
    if (level == CurrentDpiLevel(m->rec)) return SendCommand(*m, LiveDpiCommand(m->rec.type, first, second));
    return kDone;
} catch (...) {
    return plat::Contained(0);
}

AMLIB_API int AMLIB_CALL AM_GamingReloadDpiSetting(unsigned int uniqueId) try {
    const auto m = FindMouse(uniqueId);
    if (!m) return kUnsupported;
    return SendCommand(*m, ReloadDpiCommand(m->rec.type));
} catch (...) {
    return plat::Contained(0);
}

AMLIB_API int AMLIB_CALL AM_GamingEnableAngleSnapping(unsigned int uniqueId, int on) try {
    const auto m = FindMouse(uniqueId);
    if (!m) return kUnsupported;
    // Bit 0 of the family's angle byte, then a DPI reload so the mouse takes the new setting.
    if (ChangeByte(*m, m->layout->angleByte, 1, on != 0) != kDone) return kFailed;
    return SendCommand(*m, ReloadDpiCommand(m->rec.type));
} catch (...) {
    return plat::Contained(0);
}

AMLIB_API int AMLIB_CALL AM_GamingEnableAutoSpeed(unsigned int uniqueId, int level, int on) try {
    const auto m = FindMouse(uniqueId);
    // Families whose layout has no auto speed answer 256 before the level is checked.
    if (!m || !m->layout->autoSpeed) return kUnsupported;
    if (level < 0 || level >= kDpiLevelCount) return kOutOfRange;
    // One bit per level. For example, level 2 uses the mask 0x04.
    if (ChangeByte(*m, kAutoSpeedByte, static_cast<std::uint8_t>(1u << level), on != 0) != kDone) return kFailed;
    if (level == CurrentDpiLevel(m->rec)) return SendCommand(*m, ReloadDpiCommand(m->rec.type));
    return kDone;
} catch (...) {
    return plat::Contained(0);
}

AMLIB_API AM_GAMING_BUTTON_INFO AMLIB_CALL AM_GamingGetButtonInfo(unsigned int uniqueId, int profile, int button) try {
    const auto m = FindMouse(uniqueId);
    if (!m || !ValidButton(*m->layout, profile, button)) return AM_GAMING_BUTTON_INFO{};
    const FamilyLayout& f = *m->layout;
    const std::uint32_t first = ButtonAddress(f, profile, button, ButtonArray::Type);
    bool ok = true;
    const std::vector<std::uint8_t> span =
        ReadRange(*m, first, ButtonAddress(f, profile, button, ButtonArray::Value3) + 1, ok);
    if (!ok) return AM_GAMING_BUTTON_INFO{};
    const ButtonValues v{span.front(), span[f.arrayStride], span[2 * f.arrayStride], span.back()};
    AM_GAMING_BUTTON_INFO info = Info(v);
    // Only types 8 to 10 with an assigned value 3 get a macro reference and a name search.
    if (IsMacroType(v.type) && v.v3 != kUnassignedA && v.v3 != kUnassignedB) {
        info.macroReference = MacroReference(v);
        const MacroList list = ReadMacroList(*m, false, ok);
        for (const AM_GAMING_MACRO_DEF& d : list.defs.macros) {
            // The name comes from the first valid list entry whose data address equals the
            // reference. Without a match macroName stays zeroed.
            if (!d.valid || d.dataAddress != info.macroReference) continue;
            std::memcpy(info.macroName, d.name, std::min(sizeof d.name, kMacroNameCopy));
            break;
        }
    }
    return info;
} catch (...) {
    return plat::Contained(AM_GAMING_BUTTON_INFO{});
}

AMLIB_API AM_GAMING_BUTTON_INFO AMLIB_CALL AM_GamingGetButtonDefaultInfo(unsigned int uniqueId, int button) try {
    const auto m = FindMouse(uniqueId);
    // The record's description (its scratch block) lists four default bytes per button.
    if (!m || button < 0 || button >= m->layout->buttons || !m->rec.scratch) return AM_GAMING_BUTTON_INFO{};
    const std::size_t at = kDescriptionButtons + 4 * static_cast<std::size_t>(button);
    // With the 256-byte scratch block, buttons 0 to 58 fit. Button 3, for example, reads bytes 32
    // to 35.
    if (at + 4 > kScratchBytes) return AM_GAMING_BUTTON_INFO{};
    const unsigned char* d = m->rec.scratch + at;
    return Info({d[0], d[1], d[2], d[3]});
} catch (...) {
    return plat::Contained(AM_GAMING_BUTTON_INFO{});
}

AMLIB_API AM_GAMING_BUTTON_INFO AMLIB_CALL AM_GamingGetButtonInfoMemory(unsigned int uniqueId, int button) try {
    const auto m = FindMouse(uniqueId);
    // The live read exists only for the ARM type. Every other family, or a button outside the
    // layout's count, gets zeroed info.
    if (!m || m->rec.type != kTypeArm || button < 0 || button >= m->layout->buttons) return AM_GAMING_BUTTON_INFO{};
    std::array<std::uint8_t, 64> reply = {};
    // SendLive's raw result is compared, so any transport code other than kDone counts as failure.
    if (SendLive(*m, ReadLiveButtonCommand(static_cast<std::uint8_t>(button)), reply) != kDone)
        return AM_GAMING_BUTTON_INFO{};
    return Info({reply[2], reply[3], reply[4], reply[5]});
} catch (...) {
    return plat::Contained(AM_GAMING_BUTTON_INFO{});
}

AMLIB_API int AMLIB_CALL AM_GamingSetButtonType(unsigned int uniqueId, int profile, int button, unsigned char type,
                                                unsigned char value1, unsigned char value2, unsigned char value3) try {
    const auto m = FindMouse(uniqueId);
    if (!m) return kUnsupported;
    if (!ValidButton(*m->layout, profile, button)) return kOutOfRange;
    if (!WriteButton(*m, profile, button, {type, value1, value2, value3})) return kFailed;
    // The EEPROM is always written. The live command goes out only for the profile the record
    // marks as current.
    if (profile != CurrentProfile(m->rec)) return kDone;
    return SendCommand(*m,
                       LiveButtonCommand(m->rec.type, static_cast<std::uint8_t>(button), type, value1, value2, value3));
} catch (...) {
    return plat::Contained(0);
}

AMLIB_API int AMLIB_CALL AM_GamingSetButtonTypeMemory(unsigned int uniqueId, int button, unsigned char type,
                                                      unsigned char value1, unsigned char value2,
                                                      unsigned char value3) try {
    // Only family 3 takes live values without touching the EEPROM; the
    // export answers 256 whatever happened, so callers read the values back.
    const auto m = FindMouse(uniqueId);
    // A button outside the layout's range, or a non-ARM type, sends nothing. The send's own result
    // is dropped.
    if (m && m->rec.type == kTypeArm && button >= 0 && button < m->layout->buttons)
        SendLive(*m, WriteLiveButtonCommand(static_cast<std::uint8_t>(button), type, value1, value2, value3));
    return kUnsupported;
} catch (...) {
    return plat::Contained(0);
}

AMLIB_API int AMLIB_CALL AM_GamingReloadButtonSetting(unsigned int uniqueId) try {
    const auto m = FindMouse(uniqueId);
    if (!m) return kUnsupported;
    // Unknown devices answer 256. Otherwise the family's reload command is sent and its result
    // folded to 1 or 0.
    return SendCommand(*m, ReloadButtonsCommand(m->rec.type));
} catch (...) {
    return plat::Contained(0);
}

}  // extern "C"
