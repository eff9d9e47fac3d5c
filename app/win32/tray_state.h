// Process-wide state of the tray program. The close watcher and the menu's
// click threads write the flags, the UI thread reads them: atomics.
#pragma once

#include <windows.h>

#include <atomic>

namespace tray {

// The feedback link opens the mail client with this address.
inline constexpr wchar_t kFeedbackAddress[] = L"mailto:feedback@trellisk.org";
inline constexpr wchar_t kProgramTitle[] = L"Trellisk";
inline constexpr wchar_t kThumbLabel[] = L"Thumb scroll wheel";
inline constexpr wchar_t kTiltLabel[] = L"Tilt scroll wheel";
inline constexpr wchar_t kFeedbackLabel[] = L"Feedback";

// Names of the events between instances.
inline constexpr wchar_t kInstanceEventName[] = L"ORVA_TILT_DRV";
inline constexpr wchar_t kCloseEventName[] = L"ORVA_TILT_DRV_CLOSE";

struct ProgramState {
    std::atomic<int> startHidden{0};  // 1: the main window refuses to show
    std::atomic<int> quitting{0};     // 1: a path that ends the program was taken
    std::atomic<HWND> mainWindow{nullptr};
    std::atomic<DWORD> uiThread{0};
};

ProgramState& Program();

// Ends the modal loop of the main window from any thread: sets the quitting
// flag and posts WM_QUIT to the UI thread's queue (which also works before
// the window exists).
void RequestQuit();

}  // namespace tray
