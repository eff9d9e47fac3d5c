// list_devices: a short client of the Trellisk device library. It starts the
// library, waits for the first enumeration of the HID devices, prints every
// device the library serves, and stops the library.
//
// Build it with MinGW against the developer files (amlib.h and the import
// library libamlib.dll.a in one folder):
//
//   g++ -municode list_devices.cpp -I. -L. -lamlib -o list_devices.exe
//
// and run it with amlib.dll beside it.
#include <windows.h>

#include <cstdio>

#include "amlib.h"

namespace {

HANDLE g_enumerated = nullptr;  // set when the first enumeration has ended

// The library calls this from its own threads; here only the end of an
// enumeration matters.
void AMLIB_CALL OnEvent(AM_CALLBACK_EVENT event) {
    if (event.type == AM_EVENT_ENUMERATED) SetEvent(g_enumerated);
}

// The thread that starts the library owns its input hooks and must pump
// messages while it waits.
bool WaitPumping(HANDLE event, DWORD timeoutMs) {
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    for (;;) {
        const ULONGLONG now = GetTickCount64();
        if (now >= end) return false;
        const DWORD r = MsgWaitForMultipleObjects(1, &event, FALSE, static_cast<DWORD>(end - now), QS_ALLINPUT);
        if (r == WAIT_OBJECT_0) return true;
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
}

}  // namespace

int wmain() {
    g_enumerated = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // No filter table: every device the library knows is served.
    if (AM_InitLib(OnEvent, nullptr, 0) != 1) {
        std::fputs("the library did not start\n", stderr);
        return 1;
    }
    if (!WaitPumping(g_enumerated, 10000)) {
        std::fputs("no enumeration within 10 s\n", stderr);
        AM_FreeLib();
        return 1;
    }
    const int count = AM_GetDeviceCount();
    std::wprintf(L"%d device(s)\n", count);
    for (int i = 0; i < count; ++i) {
        const AM_ITEM_DEF d = AM_GetDeviceInfoByIndex(static_cast<unsigned>(i));
        std::wprintf(L"%2d  %04X:%04X  type %3u  %ls  %ls\n", i, static_cast<unsigned>(d.vendorId),
                     static_cast<unsigned>(d.productId), static_cast<unsigned>(d.type), d.name, d.productString);
    }
    AM_FreeLib();
    return 0;
}
