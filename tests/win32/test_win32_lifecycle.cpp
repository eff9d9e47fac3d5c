// The library's start on real Win32 (under Wine): the message window, raw
// input registration, hooks and the resume timer.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "devicelib/amlib.h"
#include "devicelib/core/library_state.h"
#include "testing/event_recorder.h"

namespace ts = testing_support;

namespace {

// Pumps this thread's messages (the hooks live on it) while waiting.
bool PumpUntil(const std::function<bool()>& cond, unsigned timeoutMs) {
    // The deadline is measured with GetTickCount64. cond runs before each pump and once more after
    // the deadline, so a condition met during the last pump still counts.
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    while (GetTickCount64() < end) {
        if (cond()) return true;
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        Sleep(5);
    }
    return cond();
}

HWND StartAndWaitForWindow(int mode) {
    AM_SetSimpleMode(mode);
    // EXPECT rather than ASSERT, so that the function still returns a value. It returns null on a
    // timeout, which each caller asserts against.
    EXPECT_EQ(AM_InitLib(ts::RecordEvent, nullptr, 0), 1);
    HWND window = nullptr;
    PumpUntil(
        [&] {
            // The message window is created apart from this call, so its handle is polled from the
            // library state until it appears.
            window = reinterpret_cast<HWND>(amlib::State().messageWindow.load());
            return window != nullptr;
        },
        5000);
    return window;
}

std::vector<RAWINPUTDEVICE> Registered() {
    UINT count = 0;
    // The first call, with no buffer, gets only the count. The list is cut to the count from the
    // second call; with zero, the second call is skipped.
    GetRegisteredRawInputDevices(nullptr, &count, sizeof(RAWINPUTDEVICE));
    std::vector<RAWINPUTDEVICE> list(count);
    if (count) GetRegisteredRawInputDevices(list.data(), &count, sizeof(RAWINPUTDEVICE));
    list.resize(count);
    return list;
}

TEST(Win32Lifecycle, MessageWindowRegistersSevenUsagesInMode3) {
    HWND window = StartAndWaitForWindow(3);
    ASSERT_NE(window, nullptr);
    wchar_t cls[64] = {}, title[64] = {};
    GetClassNameW(window, cls, 64);
    GetWindowTextW(window, title, 64);
    EXPECT_STREQ(cls, L"Window");
    EXPECT_EQ(std::wstring(title).rfind(L"AMWIN", 0), 0u);
    EXPECT_FALSE(IsWindowVisible(window));
    std::vector<RAWINPUTDEVICE> regs;
    // Waits for at least seven registrations, then requires exactly seven, all aimed at the
    // message window.
    ASSERT_TRUE(PumpUntil([&] { return (regs = Registered()).size() >= 7; }, 3000));
    EXPECT_EQ(regs.size(), 7u);
    for (const RAWINPUTDEVICE& d : regs) EXPECT_EQ(d.hwndTarget, window);
}

TEST(Win32Lifecycle, MessageWindowRegistersTwoUsagesInMode1) {
    HWND window = StartAndWaitForWindow(1);
    ASSERT_NE(window, nullptr);
    std::vector<RAWINPUTDEVICE> regs;
    ASSERT_TRUE(PumpUntil([&] { return !(regs = Registered()).empty(); }, 3000));
    // After the first registration appears, a pause lets any later ones land before the exact
    // count of two is checked.
    Sleep(100);
    regs = Registered();
    ASSERT_EQ(regs.size(), 2u);
    std::vector<USHORT> pages = {regs[0].usUsagePage, regs[1].usUsagePage};
    // The pages are sorted because the registration order is not fixed.
    std::sort(pages.begin(), pages.end());
    EXPECT_EQ(pages, (std::vector<USHORT>{0x0001, 0xFF18}));
}

TEST(Win32Lifecycle, HooksAreInstalledOnceAcrossTwoInits) {
    ASSERT_EQ(AM_InitLib(ts::RecordEvent, nullptr, 0), 1);
    const auto mouse = amlib::State().mouseHook.load();
    const auto keyboard = amlib::State().keyboardHook.load();
    EXPECT_NE(mouse, 0u);
    EXPECT_NE(keyboard, 0u);
    EXPECT_NE(amlib::State().foregroundHook.load(), 0u);
    // A second start returns 0 and leaves the hook handles as they were. AM_FreeLib then sets both
    // to 0.
    EXPECT_EQ(AM_InitLib(ts::RecordEvent, nullptr, 0), 0);
    EXPECT_EQ(amlib::State().mouseHook.load(), mouse);
    EXPECT_EQ(amlib::State().keyboardHook.load(), keyboard);
    AM_FreeLib();
    EXPECT_EQ(amlib::State().mouseHook.load(), 0u);
    EXPECT_EQ(amlib::State().keyboardHook.load(), 0u);
}

TEST(Win32Lifecycle, PostedResumeLeadsToAPassHalfASecondLater) {
    HWND window = StartAndWaitForWindow(3);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(PumpUntil([] { return ts::CountOfKind(AM_EVENT_ENUMERATED) >= 1; }, 5000));  // the first pass
    // Events from the first pass are cleared, so the next enumeration found can only follow the
    // resume.
    ts::ClearEvents();
    const std::uint64_t posted = ts::NowMs();
    ASSERT_TRUE(PostMessageW(window, WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0));
    ASSERT_TRUE(PumpUntil([] { return ts::CountOfKind(AM_EVENT_ENUMERATED) >= 1; }, 5000));
    // The first pass after the post must come at least 450 ms after it, a half second less 50 ms
    // of slack.
    EXPECT_GE(ts::EventsOfKind(AM_EVENT_ENUMERATED)[0].atMs, posted + 450);
}

TEST(Win32Lifecycle, FreeLibEndsTheMessageWindowThread) {
    HWND window = StartAndWaitForWindow(3);
    ASSERT_NE(window, nullptr);
    const DWORD threadId = GetWindowThreadProcessId(window, nullptr);
    // SYNCHRONIZE is enough to wait on the thread. AM_FreeLib must end the thread within 5
    // seconds.
    HANDLE thread = OpenThread(SYNCHRONIZE, FALSE, threadId);
    ASSERT_NE(thread, nullptr);
    AM_FreeLib();
    EXPECT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
    CloseHandle(thread);
}

}  // namespace
