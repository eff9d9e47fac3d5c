// The AIT receiver's setting, EEPROM and refresh operations (its operation
// table's entries besides the button mask).
#pragma once

#include "devicelib/amlib.h"

namespace amlib::ait {

int AMLIB_CALL Pairing(AM_HANDLE h, unsigned char seconds, int reset);
int AMLIB_CALL RfTest(AM_HANDLE h, int type, unsigned char channel);
int AMLIB_CALL SetState(unsigned int uniqueId, unsigned int state);
int AMLIB_CALL EepromWrite(AM_HANDLE h, unsigned int address, const unsigned char* data, unsigned int length,
                           unsigned char* bufferA, unsigned char* bufferB);
int AMLIB_CALL EepromRead(AM_HANDLE h, unsigned int address, unsigned char* data, unsigned int length,
                          unsigned char* bufferA, unsigned char* bufferB);
int AMLIB_CALL Refresh(unsigned int uniqueId);

// The pairing window's byte: the seconds in 128 ms ticks, at most 255.
unsigned char PairingTicks(unsigned char seconds);

}  // namespace amlib::ait
