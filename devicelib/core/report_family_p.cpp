// Family P: the presenter's 8-byte report 7. Marker FF FF 0C 12 is a report
// with nothing to store, FE FD a status for words 44 and 52, anything else the
// button bits with a key code in r[3].
#include <mutex>

#include "devicelib/core/library_state.h"
#include "devicelib/core/report_common.h"
#include "devicelib/devices/device_list.h"

namespace amlib {
namespace {

constexpr std::uint8_t kPresenterReportId = 7;
constexpr std::size_t kPresenterReportBytes = 8;
constexpr std::uint8_t kKeepAlive[] = {0xFF, 0xFF, 0x0C, 0x12};
constexpr std::uint8_t kStatusMarker[] = {0xFE, 0xFD};

bool IsKeepAlive(const Report& rep) {
    for (std::size_t i = 0; i < sizeof kKeepAlive; ++i)
        if (rep[1 + i] != kKeepAlive[i]) return false;
    return true;
}

void PresenterStatus(const Report& rep) {
    AM_ITEM_DEF copy{};
    {
        std::lock_guard<std::mutex> lock(Lists().lock);
        AM_ITEM_DEF* entry = FindBySamePathLocked(rep.path);
        if (!entry) return;  // removed since the look-up
        SetFamilyWord(*entry, kWordStatusA, rep[3]);
        SetFamilyWord(*entry, kWordStatusB, rep[4]);
        CopyOverLogicLocked(*entry);
        copy = *entry;
    }
    // Raised twice in a row with one record: clients count on the pair.
    RaiseEvent(AM_EVENT_LOGIC_CHANGED, &copy);
    RaiseEvent(AM_EVENT_LOGIC_CHANGED, &copy);
}

void PresenterButtons(const Report& rep, const AM_ITEM_DEF& device) {
    ReportRegisters& regs = Registers();
    const std::uint32_t buttons = rep[1] + 256u * rep[2];
    const std::uint32_t changed = buttons ^ static_cast<std::uint32_t>(regs.presenter);
    regs.presenter = static_cast<std::int32_t>(buttons);
    if (changed != 0) MatchButtons(device, buttons, changed);
    if (rep[3] != 0) MatchKey(device, rep[3]);
    RaiseReportEvent(rep);
}

}  // namespace

bool DecodeFamilyP(const Report& rep) {
    if (rep.size() != kPresenterReportBytes || rep[0] != kPresenterReportId) return false;
    // A presenter report that fails its checksum is dropped whole; it is not
    // tried as another family.
    if (!rep.Checks()) return true;
    AM_ITEM_DEF device;
    if (!LookUpDevice(rep.path, device)) return true;
    rep.record.keyByte = rep[3];
    rep.record.secondKeyByte = rep[4];
    if (IsKeepAlive(rep)) {
        RaiseReportEvent(rep);
    } else if (rep[1] == kStatusMarker[0] && rep[2] == kStatusMarker[1]) {
        PresenterStatus(rep);
    } else {
        PresenterButtons(rep, device);
    }
    return true;
}

}  // namespace amlib
