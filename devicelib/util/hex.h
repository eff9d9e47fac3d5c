// Hexadecimal text to integer, as the exported AM_MISC_Hex2Dec reads it.
#pragma once

#include <cstdint>
#include <string_view>

namespace amlib {

// Every hex digit of the text counts, in order, whatever stands between
// them ("12-34" reads 0x1234, "0x10" reads 0x10: the x is skipped); there is
// no prefix handling. More than eight digits wrap in 32 bits.
std::int32_t HexDigitsValue(std::u16string_view text);

}  // namespace amlib
