// A client that loads the library's DLL itself, starts the library, shows and
// hides the spotlight, stops the library and unloads the DLL. Then messages
// reach every window of the process, as another program's broadcast would,
// and the program keeps running for two seconds. The scroll worker, the
// overlay threads and the windows the library made outlive AM_FreeLib, so
// their code must stay loaded. Exits 0 when the process survived all of it.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "devicelib/amlib.h"

namespace {

using InitLibFn = int(AMLIB_CALL*)(AM_EVENT_CALLBACK, AM_FILTER_DEF*, int);
using FreeLibFn = void(AMLIB_CALL*)(void);
using ToggleSpotLightFn = void(AMLIB_CALL*)(int, int);

template <typename F>
F Bind(HMODULE dll, const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(dll, name)));
}

volatile LONG g_enumerated = 0;

void AMLIB_CALL OnEvent(AM_CALLBACK_EVENT event) {
    if (event.type == AM_EVENT_ENUMERATED) InterlockedExchange(&g_enumerated, 1);
}

// The library's hooks run on this thread: it pumps while it waits.
void PumpFor(DWORD ms) {
    const ULONGLONG end = GetTickCount64() + ms;
    for (ULONGLONG now = GetTickCount64(); now < end; now = GetTickCount64()) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now), QS_ALLINPUT);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
}

bool PumpUntilEnumerated(DWORD ms) {
    const ULONGLONG end = GetTickCount64() + ms;
    while (!g_enumerated && GetTickCount64() < end) PumpFor(20);
    return g_enumerated != 0;
}

struct Sent {
    int windows = 0;
};

BOOL CALLBACK SendToOwnWindow(HWND window, LPARAM sent) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process != GetCurrentProcessId()) return TRUE;
    // Sent, the window procedure runs inside the receiving thread's wait;
    // posted, the thread's GetMessage returns to whoever called it.
    DWORD_PTR answer = 0;
    SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 2000, &answer);
    PostMessageW(window, WM_NULL, 0, 0);
    ++reinterpret_cast<Sent*>(sent)->windows;
    return TRUE;
}

// A crash in any thread (code of an unloaded DLL) ends the program at once
// with a failure, rather than waiting on Wine's debugger.
LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* e) {
    std::printf("FAILED: exception %08lx at %p\n", e->ExceptionRecord->ExceptionCode,
                e->ExceptionRecord->ExceptionAddress);
    std::fflush(stdout);
    TerminateProcess(GetCurrentProcess(), 3);
    return EXCEPTION_EXECUTE_HANDLER;
}

int Fail(const char* what) {
    std::printf("FAILED: %s\n", what);
    return 1;
}

}  // namespace

int main() {
    SetUnhandledExceptionFilter(OnUnhandledException);
    HMODULE dll = LoadLibraryW(L"amlib.dll");
    if (!dll) return Fail("amlib.dll did not load");
    const auto initLib = Bind<InitLibFn>(dll, "AM_InitLib");
    const auto freeLib = Bind<FreeLibFn>(dll, "AM_FreeLib");
    const auto toggleSpotLight = Bind<ToggleSpotLightFn>(dll, "AM_ToggleSpotLight");
    if (!initLib || !freeLib || !toggleSpotLight) return Fail("an operation is not exported");

    if (initLib(OnEvent, nullptr, 0) != 1) return Fail("AM_InitLib did not start the library");
    if (!PumpUntilEnumerated(5000)) return Fail("no first enumeration");
    toggleSpotLight(0, 0);
    PumpFor(300);
    toggleSpotLight(0, 1);
    PumpFor(100);
    freeLib();
    if (!FreeLibrary(dll)) return Fail("FreeLibrary refused");

    Sent sent;
    EnumWindows(SendToOwnWindow, reinterpret_cast<LPARAM>(&sent));
    if (sent.windows == 0) return Fail("the library left no window to send to");
    DWORD_PTR answer = 0;
    SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"Environment"),
                        SMTO_ABORTIFHUNG, 2000, &answer);
    PumpFor(2000);

    std::printf("sent to %d windows of the process after FreeLibrary\n", sent.windows);
    std::puts("1 passed, 0 failed");
    return 0;
}
