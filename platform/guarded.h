// Where the library meets Windows or its client, nothing thrown below may
// pass: an exception that unwinds into a system callback, a thread's start
// routine or the client's frames ends the process. Every exported operation,
// hook procedure, window and timer procedure, detached thread's work and call
// of the client's callback stops it here and answers the operation's own
// failure (or nothing, where there is no result).
//
// Two forms: Guarded(failure, body) runs a body; Contained(failure) is the
// answer of a catch-all handler, such as a function-try-block around a whole
// exported function.
#pragma once

#include <cstddef>
#include <utility>

namespace plat {

// Counts the exceptions stopped at a boundary, so a test can tell a failure
// answered because of one from an ordinary failure: in the whole process,
// and on the calling thread.
void NoteContainedException() noexcept;
std::size_t ContainedExceptions() noexcept;
std::size_t ContainedOnThisThread() noexcept;

template <typename Result>
Result Contained(Result failure) noexcept {
    NoteContainedException();
    return failure;
}

inline void Contained() noexcept { NoteContainedException(); }

template <typename Result, typename Body>
Result Guarded(Result failure, Body&& body) noexcept {
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        return Contained(std::move(failure));
    }
}

template <typename Body>
void Guarded(Body&& body) noexcept {
    try {
        std::forward<Body>(body)();
    } catch (...) {
        Contained();
    }
}

}  // namespace plat
