// The gaming families' EEPROM-read and EEPROM-write operations (operation
// table entries): chunked commands over the family's transport, a pause after
// every written chunk, and the record's mirror (bufferA: the bytes, bufferB:
// 1 where the byte is known) kept up to date with what was read or written.
#pragma once

#include "devicelib/amlib.h"

namespace amlib::gaming {

constexpr unsigned kArmChunkPauseMs = 1;  // after every ARM-line write chunk

int AMLIB_CALL ArmEepromRead(AM_HANDLE h, unsigned int address, unsigned char* data, unsigned int length,
                             unsigned char* bufferA, unsigned char* bufferB);
int AMLIB_CALL Arm8BitEepromRead(AM_HANDLE h, unsigned int address, unsigned char* data, unsigned int length,
                                 unsigned char* bufferA, unsigned char* bufferB);
int AMLIB_CALL G4EepromRead(AM_HANDLE h, unsigned int address, unsigned char* data, unsigned int length,
                            unsigned char* bufferA, unsigned char* bufferB);
int AMLIB_CALL ArmEepromWrite(AM_HANDLE h, unsigned int address, const unsigned char* data, unsigned int length,
                              unsigned char* bufferA, unsigned char* bufferB);
int AMLIB_CALL Arm8BitEepromWrite(AM_HANDLE h, unsigned int address, const unsigned char* data, unsigned int length,
                                  unsigned char* bufferA, unsigned char* bufferB);
int AMLIB_CALL G4EepromWrite(AM_HANDLE h, unsigned int address, const unsigned char* data, unsigned int length,
                             unsigned char* bufferA, unsigned char* bufferB);

}  // namespace amlib::gaming
