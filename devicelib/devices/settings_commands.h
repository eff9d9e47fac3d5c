// The pieces of the setting commands that other device code and the tests use.
#pragma once

#include "devicelib/amlib.h"

namespace amlib::settings {

// The answer of an export whose device does not have the operation.
constexpr int kUnsupported = 256;

// The EEPROM byte that keeps the report interval, in every family that has one.
constexpr unsigned int kReportIntervalAddress = 60;

// The record with this unique id: the device list first, then the logic list;
// all zero when there is none.
AM_ITEM_DEF Lookup(unsigned int uniqueId);

// The report interval's EEPROM byte: milliseconds × 32.768 − 30, truncated,
// clamped to 0 … 255 (NaN gives 0).
int ReportIntervalValue(float milliseconds);

// The seconds a pairing window is opened for, as the record's family counts
// them (some receivers count twice as fast); 0 then means 30.
unsigned char PairingSeconds(const AM_ITEM_DEF& rec, unsigned char seconds);

// Writes one EEPROM byte as AM_WriteEEPROM does (a transmitter's through its
// receiver); 1 done, else 0.
int WriteEepromByte(unsigned int uniqueId, unsigned int address, unsigned char value);

}  // namespace amlib::settings
