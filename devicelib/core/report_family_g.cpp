// Family G: the reports that fail the checksum or are short. Gaming mice of
// family 0x0C send their buttons here; keyboard-style devices (r[1] = 0x12)
// send buttons, one-byte buttons and their status; wireless mice send a
// 35-byte report 7 with the buttons in r[1].
#include <mutex>

#include "devicelib/core/library_state.h"
#include "devicelib/core/report_common.h"
#include "devicelib/devices/device_list.h"
#include "devicelib/util/text.h"

namespace amlib {
namespace {

constexpr std::uint32_t kKeyboardStyleType = 1;
constexpr std::uint32_t kWirelessMouseType = 6;
constexpr std::uint8_t kSmallGamingMarker[] = {0x0C, 0x12, 0x03, 0x05};  // r[1..4]
constexpr std::uint8_t kKeyboardStyle = 0x12;
constexpr std::uint8_t kKeyboardButtons = 0x14;
constexpr std::uint8_t kKeyboardStatus = 0x13;
constexpr std::uint8_t kKeyboardOneByte = 0x12;
constexpr std::uint8_t kWirelessReportId = 7;
constexpr std::size_t kWirelessReportBytes = 35;
constexpr std::uint8_t kRefreshBit = 0x20;
constexpr std::size_t kModelCodeByte = 16;  // r[16]: the model code of a keyboard-style device

// Returns the bits that differ from the previous report and stores the new buttons. For example,
// reg 0x05 and buttons 0x06 give changed 0x03. The first report after a reset counts every set bit
// as changed.
std::uint32_t Changed(std::int32_t& reg, std::uint32_t buttons) {
    const std::uint32_t changed = buttons ^ static_cast<std::uint32_t>(reg);
    reg = static_cast<std::int32_t>(buttons);
    return changed;
}

// The four hex digits after `tag` in the lower-case path; false without the tag.
bool HexAfter(const std::u16string& lower, const std::u16string& tag, std::uint32_t& value) {
    // Only the first occurrence of the tag counts; with fewer than four characters after it, the
    // digit string is shorter.
    const std::size_t at = lower.find(tag);
    if (at == std::u16string::npos) return false;
    const std::u16string digits = lower.substr(at + tag.size(), 4);
    value = static_cast<std::uint32_t>(AM_MISC_Hex2Dec(am_wstring(digits.begin(), digits.end())));
    return true;
}

// A keyboard-style device that is not listed is still served: its ids come
// from its interface path and its model code from the report.
AM_ITEM_DEF PathDerivedIdentity(const Report& rep) {
    AM_ITEM_DEF id{};
    const std::u16string lower = ToLower(rep.path);
    // Without vid_ the vendor id stays 0. The type and model code are set only when pid_ is found,
    // so a path without it yields type 0, which the callers reject.
    HexAfter(lower, u"vid_", id.vendorId);
    if (HexAfter(lower, u"pid_", id.productId)) {
        id.type = kKeyboardStyleType;
        id.code3 = rep[kModelCodeByte];
    }
    return id;
}

bool Is(const Report& rep, std::uint8_t second) { return rep[1] == kKeyboardStyle && rep[2] == second; }

bool IsSmallGaming(const Report& rep) {
    // A short report fails the compare, because missing bytes read as 0.
    for (std::size_t i = 0; i < sizeof kSmallGamingMarker; ++i)
        if (rep[1 + i] != kSmallGamingMarker[i]) return false;
    return true;
}

void SmallGamingButtons(const Report& rep) {
    AM_ITEM_DEF device;
    const bool listed = LookUpDevice(rep.path, device);
    const std::uint32_t buttons = rep[5];
    const std::uint32_t changed = Changed(Registers().smallGaming, buttons);
    // The register moves even for an unlisted device, but only a listed one reaches the matcher,
    // and only on a change.
    if (listed && changed != 0) MatchButtons(device, buttons, changed);
}

void KeyboardButtons(const Report& rep) {
    AM_ITEM_DEF device;
    const bool listed = LookUpDevice(rep.path, device);
    const std::uint32_t buttons = rep[3] + 256u * rep[4];
    const std::uint8_t key = rep[5];
    const std::uint32_t changed = Changed(Registers().keyboardStyle, buttons);
    // The path is parsed only when there is something to report; otherwise a zeroed identity of
    // type 0 makes the next line return.
    if (!listed) device = (changed != 0 || key != 0) ? PathDerivedIdentity(rep) : AM_ITEM_DEF{};
    if (device.type != kKeyboardStyleType || !HasCallback()) return;
    if (changed != 0) MatchButtons(device, buttons, changed);
    if (key != 0) MatchKey(device, key);
    RaiseReportEvent(rep);
}

void KeyboardStatus(const Report& rep) {
    const int flags = (rep[8] & kRefreshBit) ? kReportFlagRefresh : 0;
    AM_ITEM_DEF copy{};
    {
        std::lock_guard<std::mutex> lock(Lists().lock);
        AM_ITEM_DEF* entry = FindBySamePathLocked(rep.path);
        // Returning here leaves the lock scope, so an unlisted or wrong-type device gets no record
        // update and no events.
        if (!entry || entry->type != kKeyboardStyleType || !HasCallback()) return;
        entry->rateCode = rep[9];
        entry->extraCode = rep[4];
        entry->code3 = rep[5];
        entry->slots[0].bytes[2] = rep[5];
        entry->slots[0].bytes[5] = rep[4];
        entry->slots[0].bytes[4] = rep[9];
        // The logic record with the same unique id receives the update while the lock is still
        // held.
        CopyOverLogicLocked(*entry);
        copy = *entry;
    }
    RaiseReportEvent(rep, flags);
    // Bit 0x20 of r[8] selects the refresh; the unique id and refresh operation come from the copy
    // taken under the lock.
    if (flags == kReportFlagRefresh) StartRefreshThread(copy.uniqueId, copy.ops.refresh);
    RaiseReportEvent(rep, flags);
    // The device and logic events both point at the same copy, made after the update.
    RaiseEvent(AM_EVENT_DEVICE_CHANGED, &copy);
    RaiseEvent(AM_EVENT_LOGIC_CHANGED, &copy);
}

void KeyboardOneByte(const Report& rep) {
    AM_ITEM_DEF device;
    const bool listed = LookUpDevice(rep.path, device);
    const std::uint32_t buttons = rep[3];
    const std::uint32_t changed = Changed(Registers().oneByte, buttons);
    if (!listed) device = changed != 0 ? PathDerivedIdentity(rep) : AM_ITEM_DEF{};
    if (device.type != kKeyboardStyleType || !HasCallback()) return;
    // The matcher sees every one-byte report, changed or not.
    MatchButtons(device, buttons, changed);
    // In this report the refresh bit is in r[7], not r[8] as in the status report.
    const int flags = (rep[7] & kRefreshBit) ? kReportFlagRefresh : 0;
    RaiseReportEvent(rep, flags);
    // An identity derived from the path carries no unique id or refresh operation, so refresh
    // starts only for a listed device.
    if (flags == kReportFlagRefresh && listed) StartRefreshThread(device.uniqueId, device.ops.refresh);
}

void WirelessMouseButtons(const Report& rep) {
    AM_ITEM_DEF device;
    const bool listed = LookUpDevice(rep.path, device);
    const std::uint32_t buttons = rep[1];
    const std::uint32_t changed = Changed(Registers().wirelessMouse, buttons);
    // The register moves even when the report is then dropped, so the next change is measured
    // against this report.
    if (!listed || device.type != kWirelessMouseType || !HasCallback()) return;
    // The matcher is called even when no bit changed.
    MatchButtons(device, buttons, changed);
    RaiseReportEvent(rep);
}

}  // namespace

void DecodeFamilyG(const Report& rep) {
    // A report that matches none of these shapes is dropped without an event; report 7 is
    // recognised only at exactly 35 bytes.
    if (IsSmallGaming(rep))
        SmallGamingButtons(rep);
    else if (Is(rep, kKeyboardButtons))
        KeyboardButtons(rep);
    else if (Is(rep, kKeyboardStatus))
        KeyboardStatus(rep);
    else if (Is(rep, kKeyboardOneByte))
        KeyboardOneByte(rep);
    else if (rep[0] == kWirelessReportId && rep.size() == kWirelessReportBytes)
        WirelessMouseButtons(rep);
}

}  // namespace amlib
