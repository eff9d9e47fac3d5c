/*
 * Keeps two counts of contained exceptions, both only ever incremented: a process-wide atomic
 * total with relaxed ordering, and one per thread.
 */
#include "platform/guarded.h"

#include <atomic>

namespace plat {

namespace {
std::atomic<std::size_t> g_contained{0};
// Starts at zero on each thread, so other threads' containments never show here.
thread_local std::size_t t_contained = 0;
}  // namespace

void NoteContainedException() noexcept {
    g_contained.fetch_add(1, std::memory_order_relaxed);
    ++t_contained;
}

std::size_t ContainedExceptions() noexcept { return g_contained.load(std::memory_order_relaxed); }

std::size_t ContainedOnThisThread() noexcept { return t_contained; }

}  // namespace plat
