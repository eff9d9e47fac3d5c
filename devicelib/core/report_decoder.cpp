/*
 * Turns the first report of a HID raw-input block into a decoded report. The block is checked and
 * the device name read, then an XOR checksum is taken over bytes 1 onward and an event record is
 * filled. Families P, R and C are then tried in order until one claims the report, and G gets the
 * rest. Also holds the family registers, bounded access to a record's familyData words, and the
 * device-list lookups and trigger-matcher calls the families share.
 */
#include "devicelib/core/report_decoder.h"

#include <algorithm>
#include <mutex>

#include "devicelib/core/library_state.h"
#include "devicelib/core/raw_input.h"
#include "devicelib/core/report_common.h"
#include "devicelib/devices/device_index.h"
#include "devicelib/devices/device_list.h"
#include "platform/platform.h"

namespace amlib {

ReportRegisters& Registers() {
    static ReportRegisters registers;
    return registers;
}

void ResetReportRegisters() { Registers() = ReportRegisters{}; }

void SetFamilyWord(AM_ITEM_DEF& rec, std::size_t offset, std::uint32_t value) {
    constexpr std::size_t kStart = offsetof(AM_ITEM_DEF, familyData);
    // The whole 4-byte word must lie inside familyData. For example, an offset two bytes before
    // its end is refused, because its last two bytes would fall past familyData.
    if (offset < kStart || offset + 4 > kStart + sizeof rec.familyData) return;
    std::memcpy(rec.familyData + (offset - kStart), &value, 4);
}

std::uint32_t FamilyWord(const AM_ITEM_DEF& rec, std::size_t offset) {
    constexpr std::size_t kStart = offsetof(AM_ITEM_DEF, familyData);
    std::uint32_t value = 0;
    // Offsets outside familyData read as 0 instead of reaching another field.
    if (offset >= kStart && offset + 4 <= kStart + sizeof rec.familyData)
        std::memcpy(&value, rec.familyData + (offset - kStart), 4);
    return value;
}

bool LookUpDevice(const std::u16string& path, AM_ITEM_DEF& out) {
    // The list lock is held only for the lookup and the copy, so callers work on their copy
    // without it.
    std::lock_guard<std::mutex> lock(Lists().lock);
    const AM_ITEM_DEF* rec = FindBySamePathLocked(path);
    if (!rec) return false;
    out = *rec;
    return true;
}

void CopyOverLogicLocked(const AM_ITEM_DEF& entry) {
    if (AM_ITEM_DEF* logic = FindLogicByUniqueIdIndexedLocked(entry.uniqueId)) *logic = entry;
}

void RaiseReportEvent(const Report& rep, int flags) {
    const auto pathPointer = reinterpret_cast<std::intptr_t>(rep.path.c_str());
    RaiseEvent(AM_EVENT_VENDOR_REPORT, &rep.record, static_cast<int>(pathPointer), flags);
}

void MatchButtons(const AM_ITEM_DEF& device, std::uint32_t buttons, std::uint32_t changed) {
    TriggerInput in;
    FillTriggerIdentity(in, device);
    in.deviceButtons = buttons;
    in.deviceChanged = changed;
    MatchTrigger(in);
}

void MatchKey(const AM_ITEM_DEF& device, std::uint8_t key) {
    TriggerInput in;
    FillTriggerIdentity(in, device);
    in.keyPress = key;
    MatchTrigger(in);
    // keyPress is cleared first, so the second match sees only the release.
    in.keyPress = 0;
    in.keyRelease = key;
    MatchTrigger(in);
}

void DecodeVendorBlock(const plat::RawInputBlock& block) {
    if (block.type != plat::RawInputType::Hid || block.hidReportCount == 0) return;
    const std::size_t n = block.hidReportSize;
    // The first report only, and only when the block really carries it.
    if (n > block.hidData.size()) return;
    // A report of the id byte alone has no payload to decode.
    if (n < 2) return;
    std::u16string path;
    // Vendor collections are never injected: a report without a readable name is dropped.
    if (plat::RawInputDeviceName(block.device, kRawInputBufferBytes, path) != plat::RawNameResult::Ok) return;
    DecodeVendorReport(std::span<const std::uint8_t>(block.hidData.data(), n), path);
}

void DecodeVendorReport(std::span<const std::uint8_t> r, const std::u16string& path) {
    if (r.size() < 2) return;
    std::uint8_t x = 0;
    // A report whose last byte is the XOR of the bytes after the id yields 0 and so checks. For
    // example, id, 0x0C, 0x03, 0x0F gives 0x0C^0x03 = 0x0F, then ^0x0F = 0.
    for (std::size_t i = 1; i < r.size(); ++i) x ^= r[i];

    ReportEventRecord record{};
    record.path = reinterpret_cast<const am_wchar*>(path.c_str());
    record.reportId = r[0];
    // The length byte saturates at 255, and the copied payload is further limited by the size of
    // the record's payload field.
    record.payloadLength = static_cast<std::uint8_t>(r.size() - 1 > 255 ? 255 : r.size() - 1);
    const std::size_t payload = std::min(r.size() - 1, sizeof record.payload);
    std::memcpy(record.payload, r.data() + 1, payload);

    const Report rep{r, x, path, record};
    if (DecodeFamilyP(rep)) return;
    if (DecodeFamilyR(rep)) return;
    if (DecodeFamilyC(rep)) return;
    // G takes whatever P, R and C refused and claims nothing back.
    DecodeFamilyG(rep);
}

}  // namespace amlib
