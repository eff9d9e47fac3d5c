// Process-wide state of the device library: flags and settings, the filter
// table, the event callback, the locks that AM_InitLib creates.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "devicelib/amlib.h"
#include "platform/platform.h"

namespace amlib {

constexpr int kMaxFilters = 200;

// Window-thread mode bits.
constexpr int kModeDeviceNotifications = 1;
constexpr int kModeFullRawInput = 2;
constexpr int kModeNoButtonMaskAtInsert = 4;

struct LibraryState {
    std::atomic<int> notInitialised{1};
    std::atomic<bool> stopped{false};  // set by the first AM_FreeLib after the start
    // AM_InitLib's own COM initialisation succeeded, so AM_FreeLib owes the
    // matching uninitialisation (not when the thread had another COM model).
    std::atomic<bool> comInitialised{false};
    std::atomic<bool> windows11{false};
    std::atomic<AM_EVENT_CALLBACK> callback{nullptr};

    // Written once by the first AM_InitLib before any thread that reads it starts.
    AM_FILTER_DEF filters[kMaxFilters] = {};
    std::atomic<int> filterCount{0};

    std::atomic<int> rawInputEvents{0};
    std::atomic<int> tilt{0};
    std::atomic<int> activeNotify{0};
    std::atomic<int> windowThreadMode{3};
    std::atomic<int> slowdownModifier{0};
    std::atomic<int> slowdownFactor{8};

    std::atomic<int> scrollAccumulator{0};

    // Recursive: a thread that holds one may take it again, so an export that
    // holds the command lock may call another export that takes it.
    std::recursive_mutex commandLock;
    std::recursive_mutex enumerationLock;

    plat::NamedMutex* secondProcessMutex = nullptr; // "LOCAL\am_ROVARURO", held open only

    std::atomic<plat::HookHandle> foregroundHook{0};
    std::atomic<plat::HookHandle> mouseHook{0};
    std::atomic<plat::HookHandle> keyboardHook{0};
    std::atomic<plat::WindowHandle> messageWindow{0};
};

LibraryState& State();

// Sends an event to the client's callback if one is set. Callers hold no lock
// of the library while they raise an event.
void RaiseEvent(int kind, void* data, int param1 = 0, int param2 = 0);
inline bool HasCallback() { return State().callback.load(std::memory_order_acquire) != nullptr; }

// True when the device may be served. code1..code3 are 255 when the detector
// has none; vendor and product ids 0 when it has none.
bool FilterAdmits(int kind, std::uint32_t vendorId, std::uint32_t productId, int code1, int code2, int code3);
// The first check only: is there an entry of this kind at all (or no filter).
bool FilterHasKind(int kind);

// The Windows 11 test on a "CurrentBuild" text: a decimal number above 21999.
bool IsWindows11Build(const std::u16string& build);
bool DetectWindows11();

}  // namespace amlib
