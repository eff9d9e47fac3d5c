// AM_InitLib, AM_FreeLib and the setters.
#include <algorithm>
#include <cstring>

#include "devicelib/amlib.h"
#include "devicelib/core/hooks.h"
#include "devicelib/core/library_state.h"
#include "devicelib/core/message_window.h"
#include "devicelib/core/scroll_worker.h"
#include "platform/guarded.h"
#include "platform/hooks.h"

using amlib::State;

namespace {

// On the client's thread, which must pump messages for them.
void InstallHooks() {
    amlib::LibraryState& s = State();
    s.foregroundHook.store(plat::InstallForegroundHook(amlib::ForegroundHook));
    if (!s.mouseHook.load()) s.mouseHook.store(plat::InstallMouseHook(amlib::MouseHook));
    if (!s.keyboardHook.load()) s.keyboardHook.store(plat::InstallKeyboardHook(amlib::KeyboardHook));
}

void RemoveHooks() {
    amlib::LibraryState& s = State();
    if (plat::HookHandle h = s.mouseHook.exchange(0)) plat::RemoveHook(h);
    if (plat::HookHandle h = s.keyboardHook.exchange(0)) plat::RemoveHook(h);
}

}  // namespace

extern "C" {

AMLIB_API int AMLIB_CALL AM_InitLib(AM_EVENT_CALLBACK callback, AM_FILTER_DEF* filters, int count) try {
    // The scroll worker, the window threads and the windows outlive
    // AM_FreeLib: a FreeLibrary that unmapped their code would crash them.
    plat::KeepModuleLoaded();
    amlib::LibraryState& s = State();
    s.windows11.store(amlib::DetectWindows11());
    amlib::StartScrollWorkerOnce();

    // The library starts once per process; later calls change nothing else.
    int expected = 1;
    if (!s.notInitialised.compare_exchange_strong(expected, 0)) return 0;

    // More than the table holds is clamped; a negative count is none.
    count = std::clamp(count, 0, amlib::kMaxFilters);
    if (!filters) count = 0;
    if (count > 0) std::memcpy(s.filters, filters, sizeof(AM_FILTER_DEF) * static_cast<std::size_t>(count));
    s.filterCount.store(count, std::memory_order_release);
    s.callback.store(callback, std::memory_order_release);

    s.secondProcessMutex = plat::CreateNamedMutex(u"LOCAL\\am_ROVARURO");

    if (s.windowThreadMode.load() != 0) amlib::StartMessageWindowThread();
    s.comInitialised.store(plat::ComInitialize(), std::memory_order_release);
    InstallHooks();
    return 1;
} catch (...) {
    return plat::Contained(0);
}

AMLIB_API void AMLIB_CALL AM_FreeLib(void) try {
    amlib::LibraryState& s = State();
    s.callback.store(nullptr, std::memory_order_release);
    // Only a running library has something to stop: a second call, or one
    // before the start, would uninitialise COM that this thread never
    // initialised for us.
    if (s.notInitialised.load(std::memory_order_acquire) != 0) return;
    if (s.stopped.exchange(true, std::memory_order_acq_rel)) return;
    RemoveHooks();
    // The command and enumeration locks stay alive: a thread that still runs
    // a device command or a pass must not find its lock destroyed.
    amlib::StopMessageWindowThread();
    if (plat::HookHandle h = s.foregroundHook.exchange(0)) plat::RemoveForegroundHook(h);
    if (s.comInitialised.exchange(false, std::memory_order_acq_rel)) plat::ComUninitialize();
} catch (...) {
    plat::Contained();
}

AMLIB_API void AMLIB_CALL AM_EnableRawInput(int on) try {
    State().rawInputEvents.store(on, std::memory_order_relaxed);
} catch (...) {
    plat::Contained();
}

AMLIB_API void AMLIB_CALL AM_EnableTilt(int on) try {
    State().tilt.store(on, std::memory_order_relaxed);
} catch (...) {
    plat::Contained();
}

AMLIB_API void AMLIB_CALL AM_SetActiveNotify(int on) try {
    State().activeNotify.store(on, std::memory_order_relaxed);
} catch (...) {
    plat::Contained();
}

AMLIB_API void AMLIB_CALL AM_SetSimpleMode(int mask) try {
    State().windowThreadMode.store(mask, std::memory_order_relaxed);
} catch (...) {
    plat::Contained();
}

AMLIB_API void AMLIB_CALL AM_SetSlowdoenModifier(int modifiers, int factor) try {
    State().slowdownModifier.store(modifiers & 0xFF, std::memory_order_relaxed);
    State().slowdownFactor.store(factor, std::memory_order_relaxed);
} catch (...) {
    plat::Contained();
}

// Accepted for callers that use it; the slow-down factor comes only from
// AM_SetSlowdoenModifier.
AMLIB_API void AMLIB_CALL AM_SetSlowDown(unsigned int, float) try {} catch (...) { plat::Contained(); }

}  // extern "C"
