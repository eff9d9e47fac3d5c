// Records the events the library raises, for tests on any platform.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include "devicelib/amlib.h"

namespace testing_support {

struct RecordedEvent {
    int type = -1;
    int param1 = 0;
    int param2 = 0;
    bool hasItem = false;
    AM_ITEM_DEF item{};  // copy of the record for kinds 0 to 3, 6 and 7
    int count = 0;       // kind 4: the device count; kind 16: the unique id
    std::uint64_t atMs = 0;
};

// The callback to hand to AM_InitLib.
void AMLIB_CALL RecordEvent(AM_CALLBACK_EVENT event);

std::vector<RecordedEvent> Events();
std::vector<RecordedEvent> EventsOfKind(int kind);
int CountOfKind(int kind);
void ClearEvents();
// The library's hooks live on the thread that started it, which must pump
// messages (on Windows an unpumped low-level hook stalls the desktop's input
// and window handling until the hook times out). These waits pump this
// thread's messages on Windows and simply wait elsewhere.
void PumpFor(unsigned ms);
// Waits until the predicate holds over the events seen so far.
bool WaitForEvents(const std::function<bool(const std::vector<RecordedEvent>&)>& pred, unsigned timeoutMs);
bool WaitForKindCount(int kind, int count, unsigned timeoutMs);
std::uint64_t NowMs();

// For the client programs that run without a test framework: starts the
// library with RecordEvent and waits for its first enumeration. When either
// fails it says which on standard output and returns false.
bool StartAndAwaitEnumeration(unsigned timeoutMs);

}  // namespace testing_support
