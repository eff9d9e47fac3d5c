// The user's scroll rules over any text: a text is taken or refused whole;
// a refusal names a place inside the text, and every rule taken is one the
// scroll pass can apply (lines 1 to 20, something to match).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "devicelib/core/user_scroll_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const amlib::ScrollRulesParse p = amlib::ParseScrollRules(text);
    if (!p.rules) {
        if (p.error.empty() || p.line < 0 || p.column < 0) __builtin_trap();
        if (p.line > 0 && static_cast<std::size_t>(p.line) > size + 1) __builtin_trap();
        return 0;
    }
    for (const amlib::UserScrollRule& r : *p.rules) {
        if (r.lines < 1 || r.lines > amlib::kMaxRuleLines) __builtin_trap();
        if (r.app.empty() && r.className.empty()) __builtin_trap();
        (void)amlib::DescribeUserRule(r);
    }
    return 0;
}
