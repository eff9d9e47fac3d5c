// Reading, comparing and printing what the library injected into the
// simulated platform's input log, for the mouse-handler, trigger and action
// tests.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/input.h"
#include "platform/sim/sim_model.h"

namespace injected {

// A point in the log: the number of entries so far.
inline std::size_t Mark() { return sim::InjectedInput().size(); }

// The entries injected since `mark`. The log drops its older half when it is
// full, and a test may clear it: a mark past its end then fails the test
// instead of reading outside the log.
inline std::vector<plat::InputEvent> Since(std::size_t mark) {
    const auto all = sim::InjectedInput();
    if (mark > all.size()) {
        ADD_FAILURE() << "the injected-input log has " << all.size() << " entries, fewer than the mark " << mark;
        return {};
    }
    return {all.begin() + static_cast<std::ptrdiff_t>(mark), all.end()};
}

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
