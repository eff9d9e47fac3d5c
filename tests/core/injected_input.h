// Comparing and printing what the library injected into the simulated
// platform's input log, for the mouse-handler, trigger and action tests.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "platform/input.h"

namespace injected {

// Same kinds in the same order, each with the same fields as its kind has.
inline bool Same(const std::vector<plat::InputEvent>& a, const std::vector<plat::InputEvent>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].kind != b[i].kind) return false;
        if (a[i].kind == plat::InputEvent::Kind::Key ? !(a[i].key == b[i].key) : !(a[i].mouse == b[i].mouse))
            return false;
    }
    return true;
}

// One line an event, for failure messages.
inline std::string Describe(const std::vector<plat::InputEvent>& events) {
    std::string s;
    for (const auto& e : events) {
        char buf[120];
        if (e.kind == plat::InputEvent::Kind::Key)
            std::snprintf(buf, sizeof buf, "  key vk=0x%x flags=%u scan=%u extra=0x%lx\n", e.key.virtualKey,
                          e.key.flags, e.key.scanCode, static_cast<unsigned long>(e.key.extraInfo));
        else
            std::snprintf(buf, sizeof buf, "  mouse flags=0x%x data=%u dx=%d dy=%d extra=0x%lx\n", e.mouse.flags,
                          e.mouse.mouseData, e.mouse.dx, e.mouse.dy, static_cast<unsigned long>(e.mouse.extraInfo));
        s += buf;
    }
    return s;
}

}  // namespace injected
