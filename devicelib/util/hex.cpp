/*
 * Reads the hex digits of a UTF-16 text as a 32-bit integer and exports that as AM_MISC_Hex2Dec,
 * which returns 0 if anything throws.
 */
#include "devicelib/util/hex.h"

#include "devicelib/amlib.h"
#include "platform/guarded.h"

namespace amlib {

std::int32_t HexDigitsValue(std::u16string_view text) {
    std::uint32_t value = 0;  // unsigned: the wrap past eight digits is intended
    for (char16_t c : text) {
        // Folds upper-case letters to lower case, so one range check covers both.
        if (c >= u'A' && c <= u'F') c = static_cast<char16_t>(c + 32);
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else
            continue;  // foreign characters do not end the number
        // "1F" gives 1, then 1*16+15 = 31.
        value = value * 16u + static_cast<std::uint32_t>(digit);
    }
    // "FFFFFFFF" reads as -1.
    return static_cast<std::int32_t>(value);
}

}  // namespace amlib

AMLIB_API int AMLIB_CALL AM_MISC_Hex2Dec(am_wstring text) try {
    return amlib::HexDigitsValue(
        std::u16string_view(reinterpret_cast<const char16_t*>(text.data()), text.size()));
} catch (...) {
    return plat::Contained(0);
}
