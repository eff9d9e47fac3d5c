/*
 * Collects every library event passed to RecordEvent into one process-wide list under a mutex,
 * copying what each payload carries, and wakes waiters through a condition variable. Tests take
 * copies with Events, EventsOfKind and CountOfKind, clear the list with ClearEvents, and block
 * with WaitForEvents or WaitForKindCount until a predicate holds. On Windows those waits run in 5
 * ms slices and pump this thread's messages between slices. Elsewhere they wait on the condition
 * variable alone. StartAndAwaitEnumeration starts the library with RecordEvent and waits for one
 * enumeration event.
 */
#include "testing/event_recorder.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace testing_support {
namespace {
// Never destroyed: the library's threads may still raise events while the
// process exits.
struct Recorder {
    std::mutex m;
    std::condition_variable cv;
    std::vector<RecordedEvent> events;
};
Recorder& R() {
    // A heap object reached through a reference is never destroyed. The local static is
    // initialised thread-safely, so first callers on different threads share one Recorder.
    static Recorder& r = *new Recorder;
    return r;
}
}  // namespace

std::uint64_t NowMs() {
    using namespace std::chrono;
    return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void AMLIB_CALL RecordEvent(AM_CALLBACK_EVENT event) {
    RecordedEvent r;
    r.type = event.type;
    r.param1 = event.param1;
    r.param2 = event.param2;
    r.atMs = NowMs();
    switch (event.type) {
    case AM_EVENT_DEVICE_ADDED:
    case AM_EVENT_LOGIC_ADDED:
    case AM_EVENT_DEVICE_REMOVED:
    case AM_EVENT_LOGIC_REMOVED:
    case AM_EVENT_DEVICE_CHANGED:
    case AM_EVENT_LOGIC_CHANGED:
        // The record is copied by value, so the recorded event keeps the item whatever later
        // happens to the payload. Null data leaves hasItem false.
        if (event.data) {
            r.hasItem = true;
            r.item = *static_cast<const AM_ITEM_DEF*>(event.data);
        }
        break;
    case AM_EVENT_ENUMERATED:
        if (event.data) r.count = *static_cast<const int*>(event.data);
        break;
    case AM_EVENT_ACTIVE_DEVICE:
        // For this kind, data holds the number itself rather than a pointer to it, so it is cast
        // back and not read through.
        r.count = static_cast<int>(reinterpret_cast<std::intptr_t>(event.data));
        break;
    default:
        break;
    }
    {
        std::lock_guard<std::mutex> lock(R().m);
        R().events.push_back(r);
    }
    R().cv.notify_all();
}

std::vector<RecordedEvent> Events() {
    std::lock_guard<std::mutex> lock(R().m);
    return R().events;
}

std::vector<RecordedEvent> EventsOfKind(int kind) {
    std::vector<RecordedEvent> out;
    for (const RecordedEvent& e : Events())
        if (e.type == kind) out.push_back(e);
    return out;
}

int CountOfKind(int kind) { return static_cast<int>(EventsOfKind(kind).size()); }

void ClearEvents() {
    std::lock_guard<std::mutex> lock(R().m);
    R().events.clear();
}

#if defined(_WIN32)
namespace {
void PumpPending() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}
constexpr unsigned kPumpSliceMs = 5;
}  // namespace
#endif

void PumpFor(unsigned ms) {
#if defined(_WIN32)
    const std::uint64_t end = NowMs() + ms;
    for (;;) {
        PumpPending();
        const std::uint64_t now = NowMs();
        if (now >= end) break;
        // Sleeps until input arrives or the slice ends, whichever comes first. The slice is 5 ms,
        // or the time left if that is shorter.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(std::min<std::uint64_t>(end - now, kPumpSliceMs)),
                                  QS_ALLINPUT);
    }
#else
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
#endif
}

bool WaitForEvents(const std::function<bool(const std::vector<RecordedEvent>&)>& pred, unsigned timeoutMs) {
#if defined(_WIN32)
    const std::uint64_t end = NowMs() + timeoutMs;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(R().m);
            // The predicate runs with the mutex held, so it must not call Events or any other
            // function that takes this lock. Because the deadline is checked only between slices,
            // false can come up to one slice after timeoutMs.
            if (R().cv.wait_for(lock, std::chrono::milliseconds(kPumpSliceMs), [&] { return pred(R().events); }))
                return true;
        }
        if (NowMs() >= end) return false;
        PumpPending();
    }
#else
    std::unique_lock<std::mutex> lock(R().m);
    return R().cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return pred(R().events); });
#endif
}

bool WaitForKindCount(int kind, int count, unsigned timeoutMs) {
    return WaitForEvents(
        [&](const std::vector<RecordedEvent>& events) {
            int n = 0;
            for (const RecordedEvent& e : events) n += e.type == kind;
            return n >= count;
        },
        timeoutMs);
}

bool StartAndAwaitEnumeration(unsigned timeoutMs) {
    if (AM_InitLib(RecordEvent, nullptr, 0) != 1) {
        std::puts("AM_InitLib did not start the library");
        return false;
    }
    if (!WaitForKindCount(AM_EVENT_ENUMERATED, 1, timeoutMs)) {
        std::puts("no enumeration event");
        return false;
    }
    return true;
}

}  // namespace testing_support
