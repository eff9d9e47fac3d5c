// The Mosart receiver's setting operation.
#pragma once

#include "devicelib/amlib.h"

namespace amlib::mosart {
int AMLIB_CALL Pairing(AM_HANDLE h, unsigned char seconds, int reset);
}  // namespace amlib::mosart
