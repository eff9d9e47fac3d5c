// One pass of the scroll worker: take the accumulator, find the window the
// user works in and its horizontal scroll bar, apply the class rules, and
// post the step's messages. Messages are always posted, never sent, so a
// hung application never holds the worker.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace amlib {

// Takes and clears the accumulator and scrolls one step by the sign of what
// it took (however much that was). False when it took 0. The worker's pass.
bool RunScrollPass();

// Scrolls one step: +1 right, -1 left; 0 does nothing. The foreground class
// is the one the foreground hook stored, copied by the caller.
void ScrollOneStep(int direction, const std::u16string& foregroundClass);

// What one step would do, found without posting anything: the windows it
// looked at, the rules that decided (user rules by their number, built-in
// rows by their description) and the messages it would post, in order.
struct ScrollStepTrace {
    struct Message {
        plat::WindowHandle window;
        std::uint32_t message;
        std::uintptr_t wParam;
        std::intptr_t lParam;
    };
    plat::WindowHandle foreground = 0, focus = 0, underCursor = 0;
    std::vector<std::string> rules;
    std::vector<Message> messages;
};
ScrollStepTrace ExplainScrollStep(int direction, const std::u16string& foregroundClass);

// The horizontal scroll bar that the child-window test records among the
// descendants of `root`: the first visible one, else the last hidden one; 0
// when there is none.
plat::WindowHandle FindHorizontalScrollBar(plat::WindowHandle root);

}  // namespace amlib
