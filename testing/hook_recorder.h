// Records what the library's global hooks report (events 10, 11 and 13) with
// their payloads copied, for the hook tests on the simulated desktop and
// under Wine. The texts and windows of event 10 live only for the call, so
// they are copied here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "devicelib/amlib.h"
#include "devicelib/core/raw_keyboard.h"

namespace testing_support {

struct HookEvent {
    int type = -1;
    AM_MOUSE_HOOK_DEF mouse{};      // event 11
    amlib::KeyEventRecord key{};    // event 13
    std::basic_string<am_wchar> className, imagePath;  // event 10
    std::uintptr_t window = 0, topWindow = 0;           // event 10
};

// The callback to hand to AM_InitLib; other events are passed over.
void AMLIB_CALL RecordHookEvent(AM_CALLBACK_EVENT event);

// What the callback writes into event 11's result (0 lets the input through).
void SetMouseHookResult(int result);

std::vector<HookEvent> HookEventsOf(int type);
void ClearHookEvents();

}  // namespace testing_support
