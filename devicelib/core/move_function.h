// The move function's entry point: while a move-function trigger is held
// (input state `moveFunction` non-zero), the mouse handler hands it every
// raw pointer motion. The trigger actions install the step that acts on it
// (pointer-driven scrolling, zoom and the like); with none installed the
// motion is dropped here, and the low-level hook still swallows it.
#pragma once

namespace amlib {

using MoveFunctionStep = void (*)(int dx, int dy);

// Installs the step; nullptr removes it. Any thread.
void SetMoveFunctionStep(MoveFunctionStep step);

// Called on the message-window thread with one raw motion.
void HandMotionToMoveFunction(int dx, int dy);

}  // namespace amlib
