// The seam's window, input and monitor functions on real Win32 windows.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/hooks.h"
#include "platform/input.h"
#include "platform/monitors.h"
#include "platform/window_system.h"
#include "testing/win32/wine_ui.h"

namespace {

using wine_ui::PumpUntil;

// Value placed in the extra information of every injected event; the hook records are then checked
// for it, which ties each record to this test's own injection.
constexpr std::uintptr_t kMarker = 0xB9DB51;
// Private application message. FrameProc answers it with three times its wparam, so ProcessAndSend
// sends 14 and expects 42 back.
constexpr UINT kAskAnswer = WM_APP + 7;

// Reinterprets an HWND as the seam's handle type, so seam results can be compared with windows the
// test created directly through Win32.
plat::WindowHandle P(HWND h) { return reinterpret_cast<plat::WindowHandle>(h); }

// Window procedure of the SeamTestFrame class, used by the frame, the panel and the popup. It
// answers kAskAnswer and hands every other message to default processing.
LRESULT CALLBACK FrameProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == kAskAnswer) return static_cast<LRESULT>(wp * 3);
    return DefWindowProcW(hwnd, msg, wp, lp);
}

// A visible frame with a panel, a button in the panel and a horizontal scroll bar.
struct Frame {
    // All four stay null until the constructor creates them. The panel and the bar are children of
    // the frame, and the button is a child of the panel.
    HWND frame = nullptr, panel = nullptr, button = nullptr, bar = nullptr;
    // Creates the windows in the order frame, panel, button, bar. FamilyAndChildOrder relies on
    // this order, because child windows are listed in creation order.
    Frame() {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = FrameProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"SeamTestFrame";
        RegisterClassW(&wc);  // a second registration fails harmlessly
        frame = CreateWindowExW(0, L"SeamTestFrame", L"seam frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 400,
                                300, nullptr, nullptr, wc.hInstance, nullptr);
        panel = CreateWindowExW(0, L"SeamTestFrame", L"", WS_CHILD | WS_VISIBLE, 0, 0, 300, 200, frame, nullptr,
                                wc.hInstance, nullptr);
        button = CreateWindowExW(0, L"Button", L"press", WS_CHILD | WS_VISIBLE, 10, 10, 100, 40, panel, nullptr,
                                 wc.hInstance, nullptr);
        bar = CreateWindowExW(0, L"ScrollBar", L"", WS_CHILD | WS_VISIBLE | SBS_HORZ, 0, 250, 300, 20, frame, nullptr,
                              wc.hInstance, nullptr);
        // The predicate is never true, so messages are pumped for the whole timeout of 50.
        // Creation and show messages are handled before any test reads window state.
        PumpUntil([] { return false; }, 50);
    }
    // Destroying a top-level window also destroys its child windows, so this one call removes all
    // four.
    ~Frame() { DestroyWindow(frame); }
};

TEST(Win32Windows, ClassNamesTextAndStyles) {
    Frame f;
    ASSERT_NE(f.bar, nullptr);
    EXPECT_EQ(plat::WindowClassName(P(f.frame)), u"SeamTestFrame");
    // A buffer of 5 holds 4 characters plus the end mark, so the name is cut to "Seam".
    EXPECT_EQ(plat::WindowClassName(P(f.frame), 5), u"Seam");
    EXPECT_EQ(plat::WindowClassName(P(f.bar)), u"ScrollBar");
    EXPECT_EQ(plat::WindowText(P(f.frame)), u"seam frame");
    // The bar was created with SBS_HORZ, so the vertical bit must be clear.
    EXPECT_EQ(plat::WindowStyle(P(f.bar)) & plat::kStyleScrollBarVertical, 0u);
    EXPECT_TRUE(plat::WindowStyle(P(f.button)) & plat::kStyleChild);
    EXPECT_TRUE(plat::WindowIsVisible(P(f.button)));
    // Only the panel is hidden; the button keeps its own visible style.
    ShowWindow(f.panel, SW_HIDE);
    EXPECT_FALSE(plat::WindowIsVisible(P(f.button))) << "a hidden ancestor hides it";
}

TEST(Win32Windows, FamilyAndChildOrder) {
    Frame f;
    EXPECT_EQ(plat::ParentWindow(P(f.button)), P(f.panel));
    EXPECT_EQ(plat::RootWindow(P(f.button)), P(f.frame));
    EXPECT_EQ(plat::RootWindow(P(f.frame)), P(f.frame));
    EXPECT_EQ(plat::RootOwnerWindow(P(f.button)), P(f.frame));
    // A top-level window has no parent, which the seam reports as 0.
    EXPECT_EQ(plat::ParentWindow(P(f.frame)), 0u);
    // Descendants, each before its own children, siblings in creation order
    // (the simulated desktop lists them the same way).
    EXPECT_EQ(plat::ChildWindows(P(f.frame)), (std::vector<plat::WindowHandle>{P(f.panel), P(f.button), P(f.bar)}));
    // WS_POPUP makes the button argument the owner rather than a parent. Win32 then moves the
    // ownership up to the top-level frame, which the next two checks expect.
    const HWND popup = CreateWindowExW(0, L"SeamTestFrame", L"", WS_POPUP, 0, 0, 10, 10, f.button, nullptr,
                                       GetModuleHandleW(nullptr), nullptr);
    EXPECT_EQ(plat::OwnerWindow(P(popup)), P(f.frame)) << "ownership goes to the top-level window";
    EXPECT_EQ(plat::ParentWindow(P(popup)), P(f.frame));
    // The popup is itself top-level, so it is its own root.
    EXPECT_EQ(plat::RootWindow(P(popup)), P(popup));
    DestroyWindow(popup);
    EXPECT_FALSE(plat::WindowExists(P(popup)));
}

TEST(Win32Windows, FocusInThisThread) {
    Frame f;
    // The system may refuse the foreground change. FocusOfForegroundThread is therefore checked
    // only when the frame really became the foreground window.
    SetForegroundWindow(f.frame);
    SetFocus(f.button);
    // Focus was set on this thread, so attaching to the frame's thread reports the button.
    EXPECT_EQ(plat::FocusByAttachingTo(P(f.frame)), P(f.button));
    if (plat::ForegroundWindow() == P(f.frame)) {
        EXPECT_EQ(plat::FocusOfForegroundThread(), P(f.button));
    }
}

TEST(Win32Windows, GeometryHitTestAndScrollBar) {
    Frame f;
    plat::Rect r;
    ASSERT_TRUE(plat::WindowRect(P(f.button), r));
    // Screen centre of the 100 x 40 button, which maps to client point (50, 20).
    plat::Point centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    // The point lies inside the panel and the button, and the deepest window, the button, is
    // expected.
    EXPECT_EQ(plat::WindowAtPoint(centre), P(f.button));
    plat::Point p = centre;
    ASSERT_TRUE(plat::ScreenToClient(P(f.button), p));
    EXPECT_EQ(p, (plat::Point{50, 20}));
    // Converting back must land on the same screen point.
    ASSERT_TRUE(plat::ClientToScreen(P(f.button), p));
    EXPECT_EQ(p, centre);

    // Fields in SCROLLINFO order: size, SIF_ALL mask, min 0, max 200, page 50, pos 30, track
    // position 0.
    SCROLLINFO info = {sizeof(info), SIF_ALL, 0, 200, 50, 30, 0};
    // SB_CTL addresses the scroll bar control itself; FALSE skips the redraw.
    SetScrollInfo(f.bar, SB_CTL, &info, FALSE);
    plat::ScrollBarState state;
    ASSERT_TRUE(plat::ReadScrollBar(P(f.bar), plat::ScrollBar::Control, state));
    EXPECT_EQ(state.max, 200);
    EXPECT_EQ(state.page, 50u);
    EXPECT_EQ(state.pos, 30);
    // The panel has no horizontal scroll bar of its own, so reading one fails.
    EXPECT_FALSE(plat::ReadScrollBar(P(f.panel), plat::ScrollBar::Horizontal, state));
}

TEST(Win32Windows, ProcessAndSend) {
    Frame f;
    EXPECT_EQ(plat::WindowProcessId(P(f.frame)), GetCurrentProcessId());
    std::u16string path;
    ASSERT_TRUE(plat::ProcessImagePath(GetCurrentProcessId(), path));
    // The running test binary's image path must contain its own name.
    EXPECT_NE(path.find(u"test_win32_seam"), std::u16string::npos);
    std::intptr_t result = 0;
    // Timeout of 1000; FrameProc turns 14 into 42.
    ASSERT_TRUE(plat::SendWindowMessage(P(f.frame), kAskAnswer, 14, 0, 1000, &result));
    EXPECT_EQ(result, 42);
    // A posted message returns no result; only the queueing is checked.
    EXPECT_TRUE(plat::PostWindowMessage(P(f.frame), kAskAnswer, 1, 0));
}

TEST(Win32Monitors, AtLeastOneWithAPrimary) {
    const auto monitors = plat::Monitors();
    ASSERT_FALSE(monitors.empty());
    const plat::MonitorInfo* primary = nullptr;
    for (const auto& m : monitors) {
        EXPECT_FALSE(m.bounds.Empty());
        EXPECT_FALSE(m.deviceName.empty());
        if (m.primary) primary = &m;
    }
    ASSERT_NE(primary, nullptr);
    // In Win32 the primary monitor's bounds start at x 0.
    EXPECT_EQ(primary->bounds.left, 0);
    EXPECT_EQ(plat::MonitorFromPoint({10, 10}, plat::MonitorFallback::None), primary->handle);
    // A point far left of every monitor matches none without a fallback. With Nearest, some
    // monitor is still returned.
    EXPECT_EQ(plat::MonitorFromPoint({-100000, 10}, plat::MonitorFallback::None), 0u);
    EXPECT_NE(plat::MonitorFromPoint({-100000, 10}, plat::MonitorFallback::Nearest), 0u);
    Frame f;
    EXPECT_NE(plat::MonitorFromWindow(P(f.frame), plat::MonitorFallback::None), 0u);
}

// ---- input ----

std::vector<plat::MouseHookEvent> g_mouse;
std::vector<plat::KeyHookEvent> g_keys;
// Hook callback that copies each event into g_mouse so the test can inspect it after pumping.
std::intptr_t RecordMouse(const plat::MouseHookEvent& e) {
    g_mouse.push_back(e);
    return 0;
}
std::intptr_t RecordKey(const plat::KeyHookEvent& e) {
    g_keys.push_back(e);
    return 0;
}

TEST(Win32Input, CursorMovesWhereAsked) {
    plat::Point before;
    ASSERT_TRUE(plat::CursorPosition(before));
    // (123, 77) is an arbitrary target; the skip below needs `before` to tell an ignored warp from
    // a cursor already there.
    ASSERT_TRUE(plat::SetCursorPosition({123, 77}));
    // Under an X server the move is applied asynchronously; it shows soon.
    plat::Point p;
    // Polls up to 100 times with 10 ms sleeps, about one second, for the asynchronous move to
    // show.
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(plat::CursorPosition(p));
        if (p == plat::Point{123, 77}) break;
        Sleep(10);
    }
    // A virtual display whose pointer is held elsewhere ignores the warp:
    // nothing can be learnt then.
    if (p == before && before != plat::Point{123, 77}) GTEST_SKIP() << "the display ignored the pointer warp";
    EXPECT_EQ(p, (plat::Point{123, 77}));
}

TEST(Win32Input, HooksSeeInjectedInputWithItsExtraInformation) {
    Frame f;
    // Both hooks are installed before the injection so they see it, and both are removed at the
    // end.
    const plat::HookHandle mouse = plat::InstallMouseHook(RecordMouse);
    const plat::HookHandle keys = plat::InstallKeyboardHook(RecordKey);
    ASSERT_NE(mouse, 0u);
    ASSERT_NE(keys, 0u);
    plat::MouseInput m;
    m.dx = 3;
    // A relative move of 3 in x only, with no button bits.
    m.flags = plat::kMouseEventMove;
    m.extraInfo = kMarker;
    plat::KeyInput down, up;
    down.virtualKey = up.virtualKey = 0x7C;  // F13: nothing reacts to it
    // Only the release carries the up flag; the press leaves flags at their default.
    up.flags = plat::kKeyEventUp;
    down.extraInfo = up.extraInfo = kMarker;
    const plat::InputEvent events[] = {plat::InputEvent::Mouse(m), plat::InputEvent::Key(down),
                                       plat::InputEvent::Key(up)};
    // InjectInput reports how many of the 3 events were injected.
    EXPECT_EQ(plat::InjectInput(events, 3), 3u);
    // Messages are pumped on this thread until one mouse record and both key records arrive, or
    // the timeout of 3000 passes.
    EXPECT_TRUE(PumpUntil([] { return !g_mouse.empty() && g_keys.size() >= 2; }, 3000));
    ASSERT_FALSE(g_mouse.empty());
    EXPECT_EQ(g_mouse[0].message, plat::kMsgMouseMove);
    EXPECT_EQ(g_mouse[0].extraInfo, kMarker);
    // The hook flags must mark the event as injected, as well as carrying kMarker.
    EXPECT_TRUE(g_mouse[0].flags & plat::kMouseHookInjected);
    ASSERT_GE(g_keys.size(), 2u);
    EXPECT_EQ(g_keys[0].virtualKey, 0x7Cu);
    EXPECT_EQ(g_keys[0].extraInfo, kMarker);
    EXPECT_TRUE(g_keys[0].flags & plat::kKeyHookInjected);
    // The second key record is the release of the same key.
    EXPECT_TRUE(g_keys[1].flags & plat::kKeyHookUp);
    plat::RemoveHook(mouse);
    plat::RemoveHook(keys);
}

TEST(Win32Input, RawInputDeviceNamesAndTheirBuffer) {
    UINT count = 0;
    // A null list asks only for the device count.
    GetRawInputDeviceList(nullptr, &count, sizeof(RAWINPUTDEVICELIST));
    if (count == 0) GTEST_SKIP() << "no raw-input devices here";
    std::vector<RAWINPUTDEVICELIST> list(count);
    // The second call fills the list and returns the count, or (UINT)-1 on failure.
    count = GetRawInputDeviceList(list.data(), &count, sizeof(RAWINPUTDEVICELIST));
    ASSERT_NE(count, static_cast<UINT>(-1));
    const auto device = reinterpret_cast<plat::RawDeviceHandle>(list[0].hDevice);
    std::u16string name;
    using plat::RawNameResult;
    // Capacity of 1000, far longer than any device name.
    ASSERT_EQ(plat::RawInputDeviceName(device, 1000, name), RawNameResult::Ok);
    ASSERT_GT(name.size(), 4u);
    EXPECT_EQ(name.substr(0, 4), u"\\\\?\\");
    std::u16string small;
    // A capacity of exactly the name length leaves no slot for the end mark, so the read reports
    // TooLong; one more slot succeeds.
    EXPECT_EQ(plat::RawInputDeviceName(device, name.size(), small), RawNameResult::TooLong) << "no room for the end mark";
    EXPECT_EQ(plat::RawInputDeviceName(device, name.size() + 1, small), RawNameResult::Ok);
    EXPECT_EQ(small, name);
    // Input injected with SendInput comes with a null device handle.
    EXPECT_EQ(plat::RawInputDeviceName(0, 1000, small), RawNameResult::Unreadable);
}

}  // namespace
