#include "devicelib/core/raw_input.h"

namespace amlib {

// Raw mouse, keyboard and vendor blocks are decoded by the raw-input decoder;
// until it is part of the library, WM_INPUT is received and left alone.
void OnRawInput(std::intptr_t) {}

}  // namespace amlib
