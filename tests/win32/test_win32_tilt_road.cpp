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
#include "tests/win32/scroll_log.h"

namespace ts = testing_support;

namespace {


using wine_ui::PumpUntil;

using scroll_log::g_log;
using scroll_log::Logged;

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

    // WM_HSCROLL as the library posts it; other messages keep the default handling.
    scroll_log::LogMessages({WM_HSCROLL});
    scroll_log::RegisterLoggingClass(L"TiltRoadFrame");
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    HWND frame = CreateWindowExW(0, L"TiltRoadFrame", L"tilt road", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 80, 80, 480,
                                 320, nullptr, nullptr, instance, nullptr);
    HWND pane = CreateWindowExW(0, L"TiltRoadFrame", L"", WS_CHILD | WS_VISIBLE, 0, 0, 400, 200, frame, nullptr,
                                instance, nullptr);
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
