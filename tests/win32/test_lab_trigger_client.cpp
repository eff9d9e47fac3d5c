// A client of the lab DLL binds the scenario presenter's first button to a
// key (action 2) and focuses a window of its own. The scenario's scripted
// press and release of that button, raised as raw input of the presenter's
// vendor interface, reach the binding: the window gets the key down and up.
// Then the same through AMLAB_SendReport, on demand.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "devicelib/amlib.h"
#include "lab/lab.h"
#include "testing/event_recorder.h"

namespace {

namespace ts = testing_support;

std::vector<UINT> g_keysDown, g_keysUp;

LRESULT CALLBACK RecordingProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_KEYDOWN: g_keysDown.push_back(static_cast<UINT>(wp)); return 0;
    case WM_KEYUP: g_keysUp.push_back(static_cast<UINT>(wp)); return 0;
    default: return DefWindowProcW(hwnd, msg, wp, lp);
    }
}

bool PumpUntil(bool (*done)(), unsigned timeoutMs) {
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > timeoutMs) return false;
        ts::PumpFor(20);
    }
    return true;
}

bool KeyTapped(std::size_t n) {
    return g_keysDown.size() >= n && g_keysUp.size() >= n;
}

}  // namespace

int main() {
    if (!ts::StartAndAwaitEnumeration(10000)) return 1;
    AM_ITEM_DEF presenter{};
    for (int i = 0; i < AM_GetDeviceCount(); ++i) {
        const AM_ITEM_DEF rec = AM_GetDeviceInfoByIndex(static_cast<unsigned>(i));
        if (rec.type == 10) presenter = rec;
    }
    if (!presenter.uniqueId) {
        std::puts("the scenario's presenter is not listed");
        return 1;
    }
    AM_TRIGGER_DEF b;
    std::memset(&b, 0, sizeof b);
    b.buttonMask = 1;
    b.code3 = presenter.code3;
    b.code2 = presenter.code2;
    b.code1 = presenter.code1;
    b.vendorId = presenter.vendorId;
    b.productId = presenter.productId;
    b.triggerId = 7;
    b.action = 2;  // keys: down on the press, up on the release
    b.pressData[0] = 1;
    b.pressData[1] = 'Q';
    b.releaseData[0] = 0;
    b.releaseData[1] = 'Q';
    AM_SetTriggerEvent(b);

    WNDCLASSW wc = {};
    wc.lpfnWndProc = RecordingProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"LabTriggerFrame";
    RegisterClassW(&wc);
    HWND frame = CreateWindowExW(0, L"LabTriggerFrame", L"lab trigger", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 80, 80,
                                 400, 300, nullptr, nullptr, wc.hInstance, nullptr);
    SetForegroundWindow(frame);
    SetFocus(frame);
    static HWND s_frame = frame;
    int failures = 0;
    // The keys go to the focus window: ours, well before the scripted press.
    if (!PumpUntil([] { return GetForegroundWindow() == s_frame && GetFocus() == s_frame; }, 1000)) {
        std::puts("the test window did not get the focus");
        ++failures;
    }
    // The scripted press and release come 1.5 s after the first enumeration.
    if (!PumpUntil([] { return KeyTapped(1); }, 8000)) {
        std::puts("the scripted presenter report typed no key");
        ++failures;
    }
    const unsigned char press[] = {0x07, 0x01, 0, 0, 0, 0, 0, 0x01};
    const unsigned char release[] = {0x07, 0, 0, 0, 0, 0, 0, 0};
    if (AMLAB_SendReport(presenter.path, press, sizeof press) != 1 ||
        AMLAB_SendReport(presenter.path, release, sizeof release) != 1) {
        std::puts("AMLAB_SendReport did not deliver");
        ++failures;
    }
    if (!PumpUntil([] { return KeyTapped(2); }, 5000)) {
        std::puts("the report sent on demand typed no key");
        ++failures;
    }
    const unsigned char unknownPath[] = {0x07, 0x01, 0, 0, 0, 0, 0, 0x01};
    if (AMLAB_SendReport(L"\\\\?\\hid#vid_ffff&pid_ffff#0#{x}", unknownPath, sizeof unknownPath) != 0) {
        std::puts("AMLAB_SendReport delivered for a path no virtual device has");
        ++failures;
    }
    ts::PumpFor(200);
    for (UINT k : g_keysDown)
        if (k != 'Q') ++failures, std::printf("an unexpected key %u went down\n", k);
    DestroyWindow(frame);
    AM_FreeLib();
    if (failures) {
        std::printf("%d failed\n", failures);
        return 1;
    }
    std::puts("1 passed, 0 failed");
    return 0;
}
