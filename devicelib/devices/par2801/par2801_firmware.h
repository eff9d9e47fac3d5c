// The PAR2801 device's firmware operations (operation-table entries 4 and
// 5). Each runs on the upgrade thread that AM_UpgradeFirmware starts and
// reports through event 5; results: 1 finished, 0 transfer failed, 2
// declined, 5 refused.
#pragma once

#include "devicelib/amlib.h"

namespace amlib::par2801 {
int AMLIB_CALL FirmwareData(unsigned int uniqueId, const unsigned char* image, int size, int noConfirm,
                            int showMessages);
int AMLIB_CALL FirmwareFile(unsigned int uniqueId, const am_wchar* path, int noConfirm, int showMessages);
}  // namespace amlib::par2801
