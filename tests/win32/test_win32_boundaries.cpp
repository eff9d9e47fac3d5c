// Exceptions stop at the library's boundaries on real Win32 (Wine), where
// one that unwound into user32 or a thread's start would end the process: a
// client callback that throws from inside the low-level mouse hook, a
// detached thread's work and a timer procedure that throw.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <new>
#include <stdexcept>

#include "devicelib/amlib.h"
#include "platform/guarded.h"
#include "platform/platform.h"
#include "testing/event_recorder.h"

namespace {

namespace ts = testing_support;

// Upper bound for each wait on the hook, a thread or a timer.
constexpr unsigned kWaitMs = 5000;

std::atomic<bool> g_throwFromClient{false};

void AMLIB_CALL ThrowingClient(AM_CALLBACK_EVENT event) {
    ts::RecordEvent(event);
    // The event is recorded before the throw, so the counts below include the calls that threw.
    if (event.type == AM_EVENT_MOUSE_HOOK && g_throwFromClient.load()) throw std::runtime_error("client failure");
}

// A click as another program would inject it (no library marker), so the
// hook reports it.
void ClickAt(POINT p) {
    // The input events carry no movement flags, so the click lands wherever the cursor was put
    // first.
    SetCursorPos(p.x, p.y);
    INPUT in[2] = {};
    in[0].type = in[1].type = INPUT_MOUSE;
    in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    in[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, in, sizeof(INPUT));
}

// Checks done before the deadline each time, pumping 10 ms between checks so the hook and timers
// can run; false only once the deadline has passed with done still false.
bool PumpUntil(const std::function<bool()>& done, unsigned ms) {
    const ULONGLONG end = GetTickCount64() + ms;
    while (!done()) {
        if (GetTickCount64() > end) return false;
        ts::PumpFor(10);
    }
    return true;
}

class Win32Boundaries : public ::testing::Test {
protected:
    // The library starts once for the whole suite, with simple mode set to 0 before AM_InitLib.
    static void SetUpTestSuite() {
        AM_SetSimpleMode(0);
        ASSERT_EQ(AM_InitLib(ThrowingClient, nullptr, 0), 1);
    }
    void SetUp() override {
        window = CreateWindowExW(0, L"STATIC", L"boundary target", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300,
                                 200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(window, nullptr);
        SetForegroundWindow(window);
        // Messages caused by creating and raising the window are pumped away before clearing, so
        // each test counts only its own events.
        ts::PumpFor(100);
        ts::ClearEvents();
    }
    void TearDown() override { DestroyWindow(window); }
    POINT Centre() const {
        RECT r;
        GetWindowRect(window, &r);
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    HWND window = nullptr;
};

TEST_F(Win32Boundaries, ClientThatThrowsInsideTheMouseHookLeavesTheHookWorking) {
    const std::size_t before = plat::ContainedOnThisThread();
    // Set only around the first click; the second click then shows that the hook still reports
    // after its callbacks threw.
    g_throwFromClient = true;
    ClickAt(Centre());
    EXPECT_TRUE(PumpUntil([] { return ts::CountOfKind(AM_EVENT_MOUSE_HOOK) >= 2; }, kWaitMs));
    g_throwFromClient = false;
    EXPECT_GE(plat::ContainedOnThisThread(), before + 2) << "down and up each threw on the hook's thread";

    ClickAt(Centre());
    EXPECT_TRUE(PumpUntil([] { return ts::CountOfKind(AM_EVENT_MOUSE_HOOK) >= 4; }, kWaitMs));
}

TEST_F(Win32Boundaries, DetachedWorkThatThrowsEndsItsThreadOnly) {
    // The detached thread has ended once the running count is back to this baseline.
    const std::size_t running = plat::DetachedThreadsRunning();
    const std::size_t before = plat::ContainedExceptions();
    ASSERT_TRUE(plat::RunDetached([] { throw std::bad_alloc(); }));
    EXPECT_TRUE(PumpUntil([&] { return plat::DetachedThreadsRunning() <= running; }, kWaitMs));
    EXPECT_GT(plat::ContainedExceptions(), before);
}

void ThrowingTimer(plat::WindowHandle window, std::uint32_t id) {
    // The timer is killed before throwing, so the procedure runs and throws once rather than every
    // 10 ms.
    plat::KillWindowTimer(window, id);
    throw std::bad_alloc();
}

TEST_F(Win32Boundaries, TimerProcedureThatThrowsIsStoppedBeforeUser32) {
    const std::size_t before = plat::ContainedOnThisThread();
    plat::SetWindowTimer(reinterpret_cast<plat::WindowHandle>(window), 77, 10, ThrowingTimer);
    EXPECT_TRUE(PumpUntil([&] { return plat::ContainedOnThisThread() > before; }, kWaitMs));
}

}  // namespace
