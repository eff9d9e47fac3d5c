// EEPROM operations of PAR2801 devices of types 12 and 13 (operation-table
// entries 9 and 11). With the record's buffers they keep its cache
// (eeprom_cache.h). 1 done, 0 when a request failed.
#pragma once

#include "devicelib/amlib.h"

namespace amlib::par2801 {
int AMLIB_CALL EepromRead(AM_HANDLE h, unsigned int address, unsigned char* data, unsigned int length,
                          unsigned char* bufferA, unsigned char* bufferB);
int AMLIB_CALL EepromWrite(AM_HANDLE h, unsigned int address, const unsigned char* data, unsigned int length,
                           unsigned char* bufferA, unsigned char* bufferB);
}  // namespace amlib::par2801
