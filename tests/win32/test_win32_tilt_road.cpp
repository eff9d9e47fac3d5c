// The whole road of a real tilt under Wine: X input that xdotool makes over
// a window of Wine's arrives as raw mouse input from Wine's own HID mouse,
// goes through the library's message window, its dispatch, the tilt
// producer and the scroll worker, and ends as WM_HSCROLL in the focused test
// window. Runs only under tests/win32/drive_with_xdotool.sh, which does the
// clicks when this program says it is ready.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "devicelib/amlib.h"
#include "testing/event_recorder.h"
#include "testing/win32/wine_ui.h"

namespace ts = testing_support;

namespace {


using wine_ui::PumpUntil;

struct Logged {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const Logged&) const = default;
};
std::vector<Logged> g_log;

LRESULT CALLBACK RecordingProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_HSCROLL) {
        g_log.push_back({hwnd, msg, wp, lp});
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

bool WinesMouseIsListed() {
    for (int i = 0; i < AM_GetDeviceCount(); ++i)
        if (AM_GetDeviceInfoByIndex(i).vendorId == 0x845E) return true;
    return false;
}

TEST(Win32TiltRoad, RealTiltScrollsTheFocusWindow) {
    AM_SetSimpleMode(3);
    ASSERT_EQ(AM_InitLib(ts::RecordEvent, nullptr, 0), 1);  // an empty filter table
    ASSERT_TRUE(ts::WaitForKindCount(AM_EVENT_ENUMERATED, 1, 15000));
    ASSERT_TRUE(WinesMouseIsListed()) << "Wine's HID mouse is not in the device list";
    AM_EnableTilt(1);

    WNDCLASSW wc = {};
    wc.lpfnWndProc = RecordingProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"TiltRoadFrame";
    wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
    RegisterClassW(&wc);
    HWND frame = CreateWindowExW(0, L"TiltRoadFrame", L"tilt road", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 80, 80, 480,
                                 320, nullptr, nullptr, wc.hInstance, nullptr);
    HWND pane = CreateWindowExW(0, L"TiltRoadFrame", L"", WS_CHILD | WS_VISIBLE, 0, 0, 400, 200, frame, nullptr,
                                wc.hInstance, nullptr);
    ASSERT_NE(pane, nullptr);
    SetForegroundWindow(frame);
    SetFocus(pane);
    ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == frame && GetFocus() == pane; }, 3000));

    RECT r{};
    GetWindowRect(pane, &r);
    const std::string centre = std::to_string((r.left + r.right) / 2) + " " + std::to_string((r.top + r.bottom) / 2);
    ASSERT_TRUE(wine_ui::Tell("tilt " + centre + " 7")) << "run through drive_with_xdotool.sh";
    // The scroll messages wait in this thread's queue until it pumps.
    EXPECT_TRUE(PumpUntil([] { return g_log.size() >= 2; }, 20000)) << "no scroll after xdotool click 7";
    ASSERT_TRUE(wine_ui::Tell("tilt " + centre + " 6")) << "run through drive_with_xdotool.sh";
    EXPECT_TRUE(PumpUntil([] { return g_log.size() >= 4; }, 20000)) << "no scroll after xdotool click 6";
    ASSERT_TRUE(wine_ui::Tell("done")) << "run through drive_with_xdotool.sh";
    PumpUntil([] { return false; }, 200);
    const std::vector<Logged> expected = {
        {pane, WM_HSCROLL, SB_LINERIGHT, 0}, {pane, WM_HSCROLL, SB_ENDSCROLL, 0},
        {pane, WM_HSCROLL, SB_LINELEFT, 0},  {pane, WM_HSCROLL, SB_ENDSCROLL, 0},
    };
    EXPECT_EQ(g_log, expected);
    DestroyWindow(frame);
}

}  // namespace
