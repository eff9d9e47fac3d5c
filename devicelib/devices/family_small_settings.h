// The setting operations of the Mosart and Muchip receivers.
#pragma once

#include "devicelib/amlib.h"

namespace amlib::mosart {
int AMLIB_CALL Pairing(AM_HANDLE h, unsigned char seconds, int reset);
}  // namespace amlib::mosart

namespace amlib::muchip {
int AMLIB_CALL Pairing(AM_HANDLE h, unsigned char seconds, int reset);
int AMLIB_CALL Refresh(unsigned int uniqueId);
}  // namespace amlib::muchip
