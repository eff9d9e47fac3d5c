// EEPROM operations of the PAR devices' own memory (operation-table entries
// 9 and 11): PAR2403 receivers and single devices, PAR2801 types 12 and 13.
// With the record's buffers they keep its cache (eeprom_cache.h). 1 done, 0
// when a request failed.
#pragma once

#include "devicelib/amlib.h"

namespace amlib::par2403 {
int AMLIB_CALL EepromRead(AM_HANDLE h, unsigned int address, unsigned char* data, unsigned int length,
                          unsigned char* bufferA, unsigned char* bufferB);
int AMLIB_CALL EepromWrite(AM_HANDLE h, unsigned int address, const unsigned char* data, unsigned int length,
                           unsigned char* bufferA, unsigned char* bufferB);
// A transmitter's EEPROM relayed through its receiver (operation-table
// entries 10 and 12, entries 9 and 11 of a transmitter's logic record): `h`
// is the receiver opened on the record's path, and the record's own buffers
// (its cache) tell which transmitter. 0 for buffers no listed transmitter
// owns, a slot not in use, or a transmitter that does not answer.
int AMLIB_CALL TxEepromRead(AM_HANDLE h, unsigned int address, unsigned char* data, unsigned int length,
                            unsigned char* bufferA, unsigned char* bufferB);
int AMLIB_CALL TxEepromWrite(AM_HANDLE h, unsigned int address, const unsigned char* data, unsigned int length,
                             unsigned char* bufferA, unsigned char* bufferB);
}  // namespace amlib::par2403

namespace amlib::par2801 {
int AMLIB_CALL EepromRead(AM_HANDLE h, unsigned int address, unsigned char* data, unsigned int length,
                          unsigned char* bufferA, unsigned char* bufferB);
int AMLIB_CALL EepromWrite(AM_HANDLE h, unsigned int address, const unsigned char* data, unsigned int length,
                           unsigned char* bufferA, unsigned char* bufferB);
}  // namespace amlib::par2801
