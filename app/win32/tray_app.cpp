// The application object: command line, single instance, "/close", the close
// watcher, GDI+, and the main window run modally.
#include <windows.h>
#include <gdiplus.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "app/hid_signal.h"
#include "app/layout.h"
#include "app/win32/main_dialog.h"
#include "app/win32/tray_state.h"
#include "platform/guarded.h"
#include "platform/hidbus.h"
#include "resource_ids.h"

namespace tray {

ProgramState& Program() {
    static ProgramState state;
    return state;
}

void RequestQuit() {
    Program().quitting.store(1);
    PostThreadMessageW(Program().uiThread.load(), WM_QUIT, 0, 0);
}

namespace {

StartOptions ReadCommandLine() {
    std::vector<std::u16string> args;
    int count = 0;
    if (LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count)) {
        for (int i = 0; i < count; ++i) args.emplace_back(reinterpret_cast<const char16_t*>(argv[i]));
        LocalFree(argv);
    }
    return ParseArguments(args);
}

// Opens a named event of the running instance and pulses it; nothing when
// no instance runs.
void PulseNamedEvent(const wchar_t* name) {
    if (HANDLE h = OpenEventW(EVENT_MODIFY_STATE, FALSE, name)) {
        PulseEvent(h);
        CloseHandle(h);
    }
}

DWORD WINAPI CloseWatcher(LPVOID event) try {
    WaitForSingleObject(static_cast<HANDLE>(event), INFINITE);
    RequestQuit();
    return 0;
} catch (...) {
    return plat::Contained<DWORD>(0);
}

}  // namespace

class CRovuZUDidoApp {
public:
    int InitInstance(HINSTANCE instance);
};

int CRovuZUDidoApp::InitInstance(HINSTANCE instance) {
    const StartOptions options = ReadCommandLine();
    if (options.hide) Program().startHidden.store(1);
    // "/close" comes before, and instead of, the single-instance check.
    if (options.close) {
        PulseNamedEvent(kCloseEventName);
        return 0;
    }
    HANDLE instanceEvent = CreateEventW(nullptr, TRUE, FALSE, kInstanceEventName);
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        PulseNamedEvent(kInstanceEventName);
        if (instanceEvent) CloseHandle(instanceEvent);
        return 0;
    }
    // Held for the life of the process. Without it nothing can ask this
    // instance to end, but it runs as usual.
    HANDLE closeEvent = CreateEventW(nullptr, TRUE, FALSE, kCloseEventName);

    // The close watcher posts to this thread's queue: make sure it exists.
    MSG peek;
    PeekMessageW(&peek, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
    Program().uiThread.store(GetCurrentThreadId());
    MainDialog dialog(instance);
    dialog.SetIcon(LoadIconW(instance, MAKEINTRESOURCEW(IDI_PROGRAM)));
    if (closeEvent) {
        if (HANDLE t = CreateThread(nullptr, 0, CloseWatcher, closeEvent, 0, nullptr)) CloseHandle(t);
    }

    Gdiplus::GdiplusStartupInput gdiplusInput;
    ULONG_PTR gdiplusToken = 0;
    Gdiplus::GdiplusStartup(&gdiplusToken, &gdiplusInput, nullptr);

    dialog.DoModal();

    // Every way out of the modal loop ends here: the receivers that expect
    // the quit signal get it once.
    SignalHidDevices(plat::ActiveHidBus(), HidSignal::Quitting);
    Gdiplus::GdiplusShutdown(gdiplusToken);
    if (instanceEvent) CloseHandle(instanceEvent);
    return 0;
}

}  // namespace tray

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
    tray::CRovuZUDidoApp app;
    const int code = app.InitInstance(instance);
    // The device library's threads end with the process, as they do in every
    // client that does not stop the library.
    ExitProcess(static_cast<UINT>(code));
}
