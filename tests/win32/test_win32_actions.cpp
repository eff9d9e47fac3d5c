// Actions on real Win32 (Wine in a virtual display): the double click that
// action 5 sends from its own thread arrives as a double click in the window
// under the cursor; the shell seam of the program actions starts a program.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "devicelib/amlib.h"
#include "platform/shell.h"
#include "platform/win32/win32_shell.h"
#include "testing/win32/wine_ui.h"

namespace {

using wine_ui::PumpUntil;

int g_doubleClicks = 0;
int g_leftDowns = 0;

LRESULT CALLBACK ClickProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_LBUTTONDBLCLK) ++g_doubleClicks;
    if (msg == WM_LBUTTONDOWN) ++g_leftDowns;
    return DefWindowProcW(hwnd, msg, wp, lp);
}

int Execute(unsigned char action, int pressed) {
    unsigned char data[256] = {};
    return AM_ExecuteAction(action, data, 256, pressed);
}

TEST(Win32Actions, DoubleClickArrivesAsADoubleClickUnderTheCursor) {
    WNDCLASSW wc = {};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = ClickProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"ActionClickTarget";
    wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
    RegisterClassW(&wc);
    HWND w = CreateWindowExW(WS_EX_TOPMOST, L"ActionClickTarget", L"double click", WS_POPUP | WS_VISIBLE, 200, 200,
                             300, 200, nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(w, nullptr);
    SetForegroundWindow(w);
    SetCursorPos(350, 300);
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(Execute(5, 0), 1);  // nothing on a release
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(g_leftDowns, 0);
    EXPECT_EQ(Execute(5, 1), 1);
    EXPECT_TRUE(PumpUntil([] { return g_doubleClicks == 1; }, 5000)) << "left downs seen: " << g_leftDowns;
    EXPECT_EQ(g_leftDowns, 1);  // the first press; the second is the double click
    DestroyWindow(w);
}

// A client thread whose COM is multithreaded: the action's own single-
// threaded initialisation is refused, and the action must not uninitialise
// the client's COM on its way out.
TEST(Win32Actions, ClientsMultithreadedComSurvivesAnAction) {
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    EXPECT_EQ(Execute(0, 1), 1);
    EXPECT_EQ(Execute(0, 1), 1);
    // Still initialised: a second initialisation in the same mode answers S_FALSE.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE);
    CoUninitialize();
    CoUninitialize();
}

// Visible top-level windows of other processes.
BOOL CALLBACK CollectForeignWindow(HWND h, LPARAM out) {
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    if (IsWindowVisible(h) && pid != GetCurrentProcessId()) reinterpret_cast<std::vector<HWND>*>(out)->push_back(h);
    return TRUE;
}
std::vector<HWND> ForeignWindows() {
    std::vector<HWND> out;
    EnumWindows(CollectForeignWindow, reinterpret_cast<LPARAM>(&out));
    return out;
}

// The shell seam the program actions use. Wine 8 has no calc.exe and opens no
// window for the computer folder, so the seam is shown here with Notepad.
TEST(Win32ShellSeam, OpensAProgramAndRefusesAMissingOne) {
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    const std::vector<HWND> before = ForeignWindows();
    EXPECT_FALSE(plat::ShellOpen(u"no-such-program-here.exe"));
    EXPECT_TRUE(plat::ShellOpen(u"notepad.exe"));
    HWND opened = nullptr;
    EXPECT_TRUE(PumpUntil(
        [&] {
            for (HWND h : ForeignWindows())
                if (std::find(before.begin(), before.end(), h) == before.end()) opened = h;
            return opened != nullptr;
        },
        15000));
    if (opened) {
        wchar_t title[128] = {};
        GetWindowTextW(opened, title, 128);
        EXPECT_NE(std::wstring(title).find(L"Notepad"), std::wstring::npos);
        DWORD pid = 0;
        GetWindowThreadProcessId(opened, &pid);
        PostMessageW(opened, WM_CLOSE, 0, 0);
        if (HANDLE p = OpenProcess(SYNCHRONIZE, FALSE, pid)) {
            WaitForSingleObject(p, 5000);
            CloseHandle(p);
        }
    }
    CoUninitialize();
}

// Action 12 shows the desktop through the shell's automation object. Wine
// creates the object and knows its ToggleDesktop (which then does nothing
// there), so what is checked is that the object and the method are found.
TEST(Win32ShellSeam, AutomationObjectIsCreatedAndKnowsToggleDesktop) {
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    EXPECT_TRUE(plat::ShellAutomationHasMethod(L"ToggleDesktop"));
    EXPECT_FALSE(plat::ShellAutomationHasMethod(L"NoSuchMethodHere"));
    CoUninitialize();
}

}  // namespace
