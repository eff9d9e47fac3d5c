// EEPROM operations of the PAR2403 receiver and single device (operation-table
// entries 9 and 11), and of its transmitters relayed through the receiver.
// With the record's buffers they keep its cache (eeprom_cache.h). 1 done, 0
// when a request failed.
#pragma once

#include "devicelib/amlib.h"
#include "devicelib/devices/driver.h"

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

// The exported EEPROM read and write of a transmitter's logic record (types
// 14 and 15 with a slot), relayed through its receiver with the record's
// buffers as its cache: the driver record's eepromRelay.
extern const EepromRelay kTxEepromRelay;
}  // namespace amlib::par2403
