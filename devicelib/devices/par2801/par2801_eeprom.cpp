// The PAR2801 device's EEPROM: the shared steps (framed_eeprom.h) behind
// command 05 63, with 21-byte reports and the data from reply byte 3.
#include "devicelib/devices/par2801/par2801_eeprom.h"

#include "devicelib/devices/framed_eeprom.h"
#include "devicelib/devices/par2801/par2801_framing.h"

namespace amlib::par2801 {
namespace {

constexpr eeprom::EepromSteps kSteps{framing::kPar2801, {0x05, 0x63}, 0x01, 0x02, 0x03, 18, 3, 128, 16,
                                     20, 20, 20, 0, 0};

}  // namespace

int AMLIB_CALL EepromRead(AM_HANDLE h, unsigned int address, unsigned char* data, unsigned int length,
                          unsigned char* bufferA, unsigned char* bufferB) {
    return eeprom::EepromRead(kSteps, h, address, data, length, bufferA, bufferB);
}

int AMLIB_CALL EepromWrite(AM_HANDLE h, unsigned int address, const unsigned char* data, unsigned int length,
                           unsigned char* bufferA, unsigned char* bufferB) {
    return eeprom::EepromWrite(kSteps, h, address, data, length, bufferA, bufferB);
}

}  // namespace amlib::par2801
