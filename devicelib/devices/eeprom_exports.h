// EEPROM access of a device or of a transmitter behind a PAR receiver.
#pragma once

#include "devicelib/amlib.h"

namespace amlib::eeprom {

// A transmitter's EEPROM is reached through its receiver (logic records of
// types 14 and 15 with a slot); everything else through its own interface.
bool IsRelayedTransmitter(const AM_ITEM_DEF& rec);

// The transmitter relay with its cache in the logic record's buffers.
int TransmitterRead(const AM_ITEM_DEF& rec, unsigned int address, unsigned char* data, unsigned int length);
int TransmitterWrite(const AM_ITEM_DEF& rec, unsigned int address, const unsigned char* data, unsigned int length);

}  // namespace amlib::eeprom
