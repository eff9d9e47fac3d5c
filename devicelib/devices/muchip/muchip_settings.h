// The Muchip and Nordic receivers' setting operations.
#pragma once

#include "devicelib/amlib.h"

namespace amlib::muchip {
int AMLIB_CALL Pairing(AM_HANDLE h, unsigned char seconds, int reset);
int AMLIB_CALL Refresh(unsigned int uniqueId);
}  // namespace amlib::muchip
