/*
 * Holds one installed step in an atomic pointer and passes each raw motion to it, or drops the
 * motion when none is installed.
 */
#include "devicelib/core/move_function.h"

#include <atomic>

namespace amlib {
namespace {
std::atomic<MoveFunctionStep> g_step{nullptr};
}  // namespace

void SetMoveFunctionStep(MoveFunctionStep step) { g_step.store(step, std::memory_order_release); }

void HandMotionToMoveFunction(int dx, int dy) {
    if (MoveFunctionStep step = g_step.load(std::memory_order_acquire)) step(dx, dy);
}

}  // namespace amlib
