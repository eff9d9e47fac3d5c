// The PAR2403 receiver's and its transmitters' firmware operations
// (operation-table entries 4 to 7). Each runs on the upgrade thread that
// AM_UpgradeFirmware starts and reports through event 5; results: 1
// finished, 0 transfer failed, 2 declined, 5 refused.
#pragma once

#include "devicelib/amlib.h"

namespace amlib::par2403 {
// The receiver (and the single device) itself.
int AMLIB_CALL ReceiverFirmwareData(unsigned int uniqueId, const unsigned char* image, int size, int noConfirm,
                                    int showMessages);
int AMLIB_CALL ReceiverFirmwareFile(unsigned int uniqueId, const am_wchar* path, int noConfirm, int showMessages);
// A transmitter, by its logic record's unique id.
int AMLIB_CALL TxFirmwareData(unsigned int uniqueId, const unsigned char* image, int size, int noConfirm,
                              int showMessages);
int AMLIB_CALL TxFirmwareFile(unsigned int uniqueId, const am_wchar* path, int noConfirm, int showMessages);
}  // namespace amlib::par2403
