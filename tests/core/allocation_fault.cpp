// The program's own operator new and delete (they replace the runtime's, the
// sanitizers' included): plain malloc and free, and a throw while the
// calling thread's knob is on. The array forms are the runtime's own, so
// they throw only through code that calls these.
#include "tests/core/allocation_fault.h"

#include <cstdlib>
#include <new>

namespace {
thread_local bool t_failAllocations = false;
}  // namespace

namespace boundarytest {
void FailAllocations(bool on) { t_failAllocations = on; }
}  // namespace boundarytest

void* operator new(std::size_t size) {
    if (t_failAllocations) throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (t_failAllocations) return nullptr;
    return std::malloc(size ? size : 1);
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
