// A binding on a real mouse button under Wine: xdotool's middle click over a
// Wine window arrives as raw input from Wine's own HID mouse, the mouse
// handler hands it to the trigger matcher, and the binding's action 2 types a
// key into the focused test window. The low-level hook swallows the real
// click, so the window sees the key and no middle button. Runs only under
// tests/win32/drive_with_xdotool.sh, which clicks when this program asks.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "devicelib/amlib.h"
#include "testing/event_recorder.h"
#include "testing/win32/wine_ui.h"

namespace ts = testing_support;

namespace {

using wine_ui::PumpUntil;

std::vector<UINT> g_keysDown;   // WM_KEYDOWN virtual keys
std::vector<UINT> g_keysUp;     // WM_KEYUP virtual keys
int g_middleClicks = 0;

LRESULT CALLBACK RecordingProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_KEYDOWN: g_keysDown.push_back(static_cast<UINT>(wp)); return 0;
    case WM_KEYUP: g_keysUp.push_back(static_cast<UINT>(wp)); return 0;
    case WM_MBUTTONDOWN: ++g_middleClicks; return 0;
    default: return DefWindowProcW(hwnd, msg, wp, lp);
    }
}

// Wine's own HID mouse, as the generic detector listed it.
bool FindWinesMouse(AM_ITEM_DEF& out) {
    for (int i = 0; i < AM_GetDeviceCount(); ++i) {
        out = AM_GetDeviceInfoByIndex(i);
        if (out.vendorId == 0x845E) return true;
    }
    return false;
}

TEST(Win32TriggerRoad, BoundMiddleButtonTypesAKeyIntoTheFocusWindow) {
    AM_SetSimpleMode(3);
    ASSERT_EQ(AM_InitLib(ts::RecordEvent, nullptr, 0), 1);
    ASSERT_TRUE(ts::WaitForKindCount(AM_EVENT_ENUMERATED, 1, 15000));
    AM_ITEM_DEF mouse{};
    ASSERT_TRUE(FindWinesMouse(mouse)) << "Wine's HID mouse is not in the device list";

    AM_TRIGGER_DEF b;
    std::memset(&b, 0, sizeof b);
    b.mouseButtonMask = 4;  // middle
    b.code3 = mouse.code3;
    b.code2 = mouse.code2;
    b.code1 = mouse.code1;
    b.vendorId = mouse.vendorId;
    b.productId = mouse.productId;
    b.triggerId = 1;
    b.action = 2;  // keys: down on the press, up on the release
    b.pressData[0] = 1;
    b.pressData[1] = 'Q';
    b.releaseData[0] = 0;
    b.releaseData[1] = 'Q';
    ASSERT_EQ(AM_SetTriggerEvent(b), 1);

    WNDCLASSW wc = {};
    wc.lpfnWndProc = RecordingProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"TriggerRoadFrame";
    wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
    RegisterClassW(&wc);
    HWND frame = CreateWindowExW(0, L"TriggerRoadFrame", L"trigger road", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 80, 80,
                                 480, 320, nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(frame, nullptr);
    SetForegroundWindow(frame);
    SetFocus(frame);
    ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == frame && GetFocus() == frame; }, 3000));

    RECT r{};
    GetClientRect(frame, &r);
    POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(frame, &centre);
    const std::string click = "click " + std::to_string(centre.x) + " " + std::to_string(centre.y) + " 2";
    ASSERT_TRUE(wine_ui::Tell(click)) << "run through drive_with_xdotool.sh";
    EXPECT_TRUE(PumpUntil([] { return !g_keysDown.empty() && !g_keysUp.empty(); }, 20000))
        << "no key after xdotool's middle click";
    ASSERT_TRUE(wine_ui::Tell("done")) << "run through drive_with_xdotool.sh";
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(g_keysDown, std::vector<UINT>{'Q'});
    EXPECT_EQ(g_keysUp, std::vector<UINT>{'Q'});
    EXPECT_EQ(g_middleClicks, 0) << "the bound button's real click reached the window";
    DestroyWindow(frame);
}

}  // namespace
