// Shared by the units of the vendor report decoder: the report view, the
// report event record, the previous-state registers, device look-up and the
// small steps every family uses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "devicelib/amlib.h"
#include "devicelib/core/trigger_input.h"

namespace amlib {

// The record that event 8 points at (amlib.h), zeroed for each report.
using ReportEventRecord = AM_REPORT_EVENT_DEF;

// The last button bits each family saw; only the message-window thread
// touches them.
struct ReportRegisters {
    std::int32_t presenter = 0;
    std::int32_t transmitter = 0;
    std::int32_t gaming = 0;         // family 0x0B
    std::int32_t smallGaming = 0;    // family 0x0C
    std::int32_t keyboardStyle = 0;  // family 0x12 0x14
    std::int32_t oneByte = 0;        // family 0x12 0x12
    std::int32_t wirelessMouse = 0;  // report 7, 35 bytes
    std::uint32_t gamingInfoReports = 0;  // 0x13 0x13 reports seen
};
ReportRegisters& Registers();
// Back to the start values (tests).
void ResetReportRegisters();

// One report being decoded. Bytes past the report read as 0: short reports of
// the catch-all family name bytes they do not carry.
struct Report {
    std::span<const std::uint8_t> bytes;
    std::uint8_t checksum = 0;  // XOR of r[1..n-1]; the report "checks" when 0
    const std::u16string& path;
    ReportEventRecord& record;

    std::size_t size() const { return bytes.size(); }
    std::uint8_t operator[](std::size_t i) const { return i < bytes.size() ? bytes[i] : 0; }
    bool Checks() const { return checksum == 0; }
};

// Flags of event 8: 0x40 when the device asks the host to read its state again.
constexpr int kReportFlagRefresh = 0x40;

// Word `offset` of a record (a 32-bit field inside familyData); writes
// outside familyData are refused so a report cannot reach other fields.
void SetFamilyWord(AM_ITEM_DEF& rec, std::size_t offset, std::uint32_t value);
std::uint32_t FamilyWord(const AM_ITEM_DEF& rec, std::size_t offset);
constexpr std::size_t kWordStatusA = 44;
constexpr std::size_t kWordStatusB = 52;

// Copies the device list entry with this exact path; false when none.
bool LookUpDevice(const std::u16string& path, AM_ITEM_DEF& out);
// Under the device list lock: copies `entry` over the logic record with the
// same unique id, if there is one.
void CopyOverLogicLocked(const AM_ITEM_DEF& entry);

// Event 8 with the report's record.
void RaiseReportEvent(const Report& rep, int flags = 0);
// Calls the trigger matcher with the device's identification.
void MatchButtons(const AM_ITEM_DEF& device, std::uint32_t buttons, std::uint32_t changed);
void MatchKey(const AM_ITEM_DEF& device, std::uint8_t key);  // a press, then a release

// The report families, one file each (report_family_<x>.cpp), tried in this
// order by the decoder; each returns true when the report was its own. G
// takes what the others leave: the reports that fail the checksum or are
// short. Several chip families send each shape, so they are decoded by
// shape, not by chip family.
bool DecodeFamilyP(const Report& rep);
bool DecodeFamilyR(const Report& rep);
bool DecodeFamilyC(const Report& rep);
void DecodeFamilyG(const Report& rep);

// The receiver report shape: checks, id 0, marker 0xFD, 33 bytes.
bool IsReceiverReport(const Report& rep);

}  // namespace amlib
