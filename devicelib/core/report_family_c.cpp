// Family C: the gaming mouse's reports that pass the checksum and are longer
// than 12 bytes. r[1] = 0x0C reports the DPI stage, 0x0B the buttons, and
// 0x13 0x13 an information block kept in the record without an event.
#include <mutex>

#include "devicelib/core/library_state.h"
#include "devicelib/core/report_common.h"
#include "devicelib/devices/device_list.h"

namespace amlib {
namespace {

constexpr std::size_t kGamingMinBytes = 13;
constexpr std::uint8_t kStageReport = 0x0C;
constexpr std::uint8_t kButtonReport = 0x0B;
constexpr std::uint8_t kInfoReport = 0x13;
constexpr std::uint8_t kStageIndexMask = 7;
constexpr std::uint8_t kStageCountMask = 7;
// Stage i's values go to words 56 + 4i and 76 + 4i.
constexpr std::size_t kWordStageX = 56;
constexpr std::size_t kWordStageY = 76;
// The information report: bit 1 of flags, three bytes at 1592, one at 1588.
constexpr std::uint32_t kFlagInfoSeen = 2;
constexpr std::size_t kInfoWordOffset = 1592 - 1588;
constexpr std::size_t kInfoByteOffset = 0;

bool IsInfoReport(const Report& rep) { return rep[1] == kInfoReport && rep[2] == kInfoReport; }

// Under the lock; true when the stage count or the current stage changed.
bool ApplyStageLocked(const Report& rep, AM_ITEM_DEF& entry) {
    const std::uint32_t stage = rep[2] & kStageIndexMask;
    const std::uint32_t count = rep[5] & kStageCountMask;
    const bool changed = FamilyWord(entry, kWordStatusA) != count || FamilyWord(entry, kWordStatusB) != stage;
    SetFamilyWord(entry, kWordStatusA, count);
    SetFamilyWord(entry, kWordStatusB, stage);
    SetFamilyWord(entry, kWordStageX + 4 * stage, rep[3]);
    SetFamilyWord(entry, kWordStageY + 4 * stage, rep[4]);
    return changed;
}

void ApplyInfoLocked(const Report& rep, AM_ITEM_DEF& entry) {
    entry.flags |= kFlagInfoSeen;
    entry.spare1588[kInfoWordOffset + 0] = rep[4];
    entry.spare1588[kInfoWordOffset + 1] = rep[5];
    entry.spare1588[kInfoWordOffset + 2] = rep[6];
    entry.spare1588[kInfoByteOffset] = rep[7];
}

}  // namespace

bool DecodeFamilyC(const Report& rep) {
    if (!rep.Checks() || IsReceiverReport(rep) || rep.size() < kGamingMinBytes) return false;
    bool found = false, stageChanged = false;
    AM_ITEM_DEF copy{};
    {
        std::lock_guard<std::mutex> lock(Lists().lock);
        AM_ITEM_DEF* entry = FindBySamePathLocked(rep.path);
        if (entry) {
            found = true;
            if (rep[1] == kStageReport) stageChanged = ApplyStageLocked(rep, *entry);
            if (IsInfoReport(rep)) ApplyInfoLocked(rep, *entry);
            copy = *entry;
        }
    }
    ReportRegisters& regs = Registers();
    if (IsInfoReport(rep)) {
        ++regs.gamingInfoReports;
        return true;
    }
    if (rep[1] == kButtonReport) {
        const std::int32_t buttons = rep[2] + 256 * rep[3];
        if (buttons != regs.gaming) {
            regs.gaming = buttons;
            RaiseReportEvent(rep);
        }
    }
    if (found && stageChanged) {
        RaiseEvent(AM_EVENT_DEVICE_CHANGED, &copy);
        RaiseEvent(AM_EVENT_LOGIC_CHANGED, &copy);
    }
    RaiseReportEvent(rep);
    return true;
}

}  // namespace amlib
