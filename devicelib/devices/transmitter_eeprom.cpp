// The EEPROM of a transmitter behind a PAR receiver, relayed through the
// receiver's transmitter channel.
// Interim: the relay and its cache are not built yet; both answer 0 (failed)
// so nothing is reported as written or read.
#include "devicelib/devices/eeprom_exports.h"

namespace amlib::eeprom {

int TransmitterRead(const AM_ITEM_DEF&, unsigned int, unsigned char*, unsigned int) { return 0; }
int TransmitterWrite(const AM_ITEM_DEF&, unsigned int, const unsigned char*, unsigned int) { return 0; }

}  // namespace amlib::eeprom
