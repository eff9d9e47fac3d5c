#include <gtest/gtest.h>

#include <vector>

#include "devicelib/amlib.h"

namespace {

struct HexCase {
    am_wstring text;
    int expected;
};

am_wstring W(const char* s) {
    am_wstring out;
    while (*s) out.push_back(static_cast<am_wchar>(static_cast<unsigned char>(*s++)));
    return out;
}

TEST(Hex2Dec, TableOfTexts) {
    const std::vector<HexCase> cases = {
        {W("1A2b"), 0x1A2B},
        {W("12-34"), 0x1234},         // foreign characters are skipped, not an end
        {W(""), 0},
        {W("0x10"), 0x10},            // no prefix handling: the x is skipped
        {W("100000000"), 0},          // nine digits wrap
        {W("123456789"), 0x23456789},
        {W("FFFFFFFF"), -1},
        {W("abcdef"), 0xABCDEF},
        {W("ABCDEF"), 0xABCDEF},
        {W("ghij xyz"), 0},
        {W(" 7 f "), 0x7F},
        {am_wstring{static_cast<am_wchar>(0xFF21), static_cast<am_wchar>('1')}, 1},  // a wide "A" is no digit
    };
    for (const HexCase& c : cases) {
        EXPECT_EQ(AM_MISC_Hex2Dec(c.text), c.expected) << "case with " << c.text.size() << " characters";
    }
}

}  // namespace
