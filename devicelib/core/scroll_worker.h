// The scroll worker: one thread for the life of the process that turns the
// scroll accumulator into scroll messages, one step per pass.
#pragma once

#include <cstdint>

namespace amlib {

// Wakes the scroll worker. A pulse is latched: one that arrives while the
// worker is busy is seen at its next wait, so no step is stranded.
void PulseScrollSignal();

// Creates the signal and starts the worker once; later calls do nothing.
// Returns true when this call started it.
bool StartScrollWorkerOnce();
bool ScrollWorkerStarted();

// Ends the worker and waits up to timeoutMs for it to leave its loop; true
// when it has (or never ran). Only for a process about to exit that wants no
// thread of ours left for the system to kill: Wine was seen to crash now and
// then in its exit while killing a thread blocked in a wait. Nothing starts
// the worker again afterwards.
bool EndScrollWorker(std::uint32_t timeoutMs);

// One pass of the worker; returns true when it took a step from the
// accumulator. The worker runs RunScrollPass (scroll_pass.h) unless another
// pass is put in its place (tests wrap it); nullptr makes the worker only wait.
using ScrollPass = bool (*)();
void SetScrollPass(ScrollPass pass);

}  // namespace amlib
