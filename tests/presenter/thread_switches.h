// Idle measurement for the presenter tests: counts the context switches of
// every other thread of this process across a quiet span, so a timer or a
// polling loop left running shows up as a thread that woke.
#pragma once

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "platform/platform.h"

namespace thread_switches {

// Context switches of every thread of this process but the calling one.
inline std::map<std::string, long> OtherThreadsSwitches() {
    std::map<std::string, long> out;
    const std::string self = std::to_string(static_cast<long>(::syscall(SYS_gettid)));
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        const std::string tid = task.path().filename().string();
        if (tid == self) continue;
        std::ifstream status(task.path() / "status");
        std::string line;
        long total = 0;
        while (std::getline(status, line))
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                total += std::stol(line.substr(line.find(':') + 1));
        out[tid] = total;
    }
    return out;
}

// Expects at least minThreads other threads, sleeps idleMs and fails for
// every one of them that was switched in meanwhile; `during` ends the
// failure text ("thread 123 woke <during>"). A thread that ended in the span
// is not counted against the library.
inline void ExpectNoThreadWakes(unsigned idleMs, std::size_t minThreads, const char* during) {
    const auto before = OtherThreadsSwitches();
    EXPECT_GE(before.size(), minThreads);
    plat::SleepMs(idleMs);
    const auto after = OtherThreadsSwitches();
    for (const auto& [tid, switches] : before) {
        auto it = after.find(tid);
        if (it == after.end()) continue;
        EXPECT_EQ(it->second, switches) << "thread " << tid << " woke " << during;
    }
}

}  // namespace thread_switches
