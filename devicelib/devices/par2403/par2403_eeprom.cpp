// The PAR2403 receiver's own EEPROM: the shared steps (framed_eeprom.h)
// behind command 00 09, with 65-byte reports, between the receiver's unlock
// and lock requests.
#include "devicelib/devices/par2403/par2403_eeprom.h"

#include "devicelib/devices/framed_eeprom.h"
#include "devicelib/devices/par2403/par2403_framing.h"
#include "devicelib/devices/par2403/par2403_requests.h"

namespace amlib::par2403 {
namespace {

// The reply is 65 bytes with the checksum in its last byte, so a chunk takes
// reply bytes 2 to 63: 62 bytes (a 63rd would be the checksum).
constexpr eeprom::EepromSteps kSteps{framing::kPar2403, {0x00, 0x09}, 0x00, 0x02, 0x03, 62, 2, 128, 58,
                                     20, 10, 3000, kSendOnly, kSendOnly, kUnlock, kLock};

}  // namespace

int AMLIB_CALL EepromRead(AM_HANDLE h, unsigned int address, unsigned char* data, unsigned int length,
                          unsigned char* bufferA, unsigned char* bufferB) {
    return eeprom::EepromRead(kSteps, h, address, data, length, bufferA, bufferB);
}

int AMLIB_CALL EepromWrite(AM_HANDLE h, unsigned int address, const unsigned char* data, unsigned int length,
                           unsigned char* bufferA, unsigned char* bufferB) {
    return eeprom::EepromWrite(kSteps, h, address, data, length, bufferA, bufferB);
}

}  // namespace amlib::par2403
