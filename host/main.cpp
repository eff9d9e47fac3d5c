// Starts the device library and keeps it running until its window is closed.
#include <windows.h>

#include <string>

#include "app/settings_package.h"
#include "devicelib/amlib.h"

namespace {

const wchar_t kClassName[] = L"TrelliskHost";

LRESULT CALLBACK HostWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT rc;
        GetClientRect(hwnd, &rc);
        DrawTextW(dc, L"Trellisk device library is running. Close this window to stop it.", -1, &rc,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(hwnd, msg, wp, lp);
    }
}

void AMLIB_CALL OnLibraryEvent(AM_CALLBACK_EVENT) {}

// The directory of this program, with a trailing backslash.
std::u16string ModuleDirectory() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::u16string dir(reinterpret_cast<const char16_t*>(path));
    dir.erase(dir.find_last_of(u"\\/") + 1);
    return dir;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = HostWindowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
    wc.lpszClassName = kClassName;
    RegisterClassW(&wc);
    HWND hwnd = CreateWindowExW(0, kClassName, L"Trellisk", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 520,
                                160, nullptr, nullptr, instance, nullptr);
    ShowWindow(hwnd, show);

    // The devices to serve come from the settings package; this thread pumps
    // messages, as the library's hooks need.
    static AM_FILTER_DEF filters[tray::kMaxDevicePairs];
    const int count = tray::FillFilterTable(tray::LoadDeviceFilterList(ModuleDirectory()), filters);
    AM_InitLib(OnLibraryEvent, filters, count);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    AM_FreeLib();
    return 0;
}
