// A fault knob for the test program that links allocation_fault.cpp: while
// it is on, every allocation through operator new on the calling thread
// throws std::bad_alloc. Other threads allocate as usual.
#pragma once

namespace boundarytest {

void FailAllocations(bool on);

}  // namespace boundarytest
