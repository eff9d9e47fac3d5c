// One pass of the scroll worker: take the accumulator, find the window the
// user works in and its horizontal scroll bar, apply the class rules, and
// post the step's messages. Messages are always posted, never sent, so a
// hung application never holds the worker.
#pragma once

#include <string>

#include "platform/platform.h"

namespace amlib {

// Takes and clears the accumulator and scrolls one step by the sign of what
// it took (however much that was). False when it took 0. The worker's pass.
bool RunScrollPass();

// Scrolls one step: +1 right, -1 left; 0 does nothing. The foreground class
// is the one the foreground hook stored, copied by the caller.
void ScrollOneStep(int direction, const std::u16string& foregroundClass);

// The horizontal scroll bar that the child-window test records among the
// descendants of `root`: the first visible one, else the last hidden one; 0
// when there is none.
plat::WindowHandle FindHorizontalScrollBar(plat::WindowHandle root);

}  // namespace amlib
