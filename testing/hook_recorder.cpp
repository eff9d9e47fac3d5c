/*
 * Keeps a process-wide list of hook events with their payloads copied, guarded by a mutex. An
 * atomic value is written back into each mouse-hook event by the callback. Tests set that value
 * with SetMouseHookResult before the hook fires, then read copies with HookEventsOf or empty the
 * list with ClearHookEvents.
 */
#include "testing/hook_recorder.h"

#include <atomic>
#include <mutex>

namespace testing_support {
namespace {
// Never destroyed: the hooks may still report while the process exits.
struct Recorder {
    std::mutex m;
    std::vector<HookEvent> events;  // guarded by m
    std::atomic<int> mouseResult{0};
};
Recorder& R() {
    static Recorder& r = *new Recorder;
    return r;
}
}  // namespace

void AMLIB_CALL RecordHookEvent(AM_CALLBACK_EVENT ev) {
    HookEvent s;
    s.type = ev.type;
    if (ev.type == AM_EVENT_MOUSE_HOOK) {
        auto* p = static_cast<AM_MOUSE_HOOK_DEF*>(ev.data);
        s.mouse = *p;
        // The result is written into the caller's struct after the struct was copied, so the
        // recorded mouse record shows the result as it arrived, not the one handed back.
        p->result = R().mouseResult.load();
    } else if (ev.type == AM_EVENT_KEY) {
        s.key = *static_cast<amlib::KeyEventRecord*>(ev.data);
    } else if (ev.type == AM_EVENT_FOREGROUND) {
        const auto* p = static_cast<AM_FOREGROUND_DEF*>(ev.data);
        s.className = p->className;
        s.imagePath = p->imagePath;
        s.window = p->window;
        s.topWindow = p->topWindow;
    } else {
        return;
    }
    std::lock_guard<std::mutex> hold(R().m);
    R().events.push_back(s);
}

void SetMouseHookResult(int result) { R().mouseResult.store(result); }

std::vector<HookEvent> HookEventsOf(int type) {
    std::lock_guard<std::mutex> hold(R().m);
    std::vector<HookEvent> out;
    for (const HookEvent& s : R().events)
        if (s.type == type) out.push_back(s);
    return out;
}

void ClearHookEvents() {
    std::lock_guard<std::mutex> hold(R().m);
    R().events.clear();
}

}  // namespace testing_support
