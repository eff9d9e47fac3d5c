// Scroll steps reaching real windows (under Wine in a virtual display): the
// worker finds the focus window of the foreground thread and its scroll bar
// with the system's own calls and posts to them.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "devicelib/amlib.h"
#include "devicelib/core/input_state.h"
#include "devicelib/core/scroll_producers.h"
#include "platform/window_system.h"
#include "testing/win32/wine_ui.h"
#include "tests/win32/scroll_log.h"

namespace {

using wine_ui::PumpUntil;

using scroll_log::g_log;
using scroll_log::Logged;

// Every window of these tests logs the scroll and wheel messages it gets.
void Register(const wchar_t* name) {
    scroll_log::LogMessages({WM_HSCROLL, WM_MOUSEHWHEEL, WM_MOUSEWHEEL});
    scroll_log::RegisterLoggingClass(name);
}

HWND Make(const wchar_t* cls, DWORD style, int x, int y, int w, int h, HWND parent) {
    return CreateWindowExW(0, cls, L"", style, x, y, w, h, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
}

struct Scene {
    HWND frame = nullptr, focus = nullptr, bar = nullptr;
    ~Scene() {
        if (frame) DestroyWindow(frame);
    }
};

// A frame with a pane in focus and, with `withBar`, a horizontal scroll bar beside the pane.
void Build(Scene& s, const wchar_t* frameClass, bool withBar, bool focusFrame) {
    s.frame = Make(frameClass, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 60, 60, 480, 320, nullptr);
    s.focus = focusFrame ? s.frame : Make(L"ScrollTestPane", WS_CHILD | WS_VISIBLE, 0, 0, 400, 200, s.frame);
    if (withBar) s.bar = Make(L"ScrollBar", WS_CHILD | WS_VISIBLE | SBS_HORZ, 0, 250, 400, 20, s.frame);
}

bool BringToFront(const Scene& s) {
    SetForegroundWindow(s.frame);
    SetFocus(s.focus);
    return PumpUntil([&] { return GetForegroundWindow() == s.frame && GetFocus() == s.focus; }, 3000);
}

void StartLibrary() {
    Register(L"ScrollTestFrame");
    Register(L"ScrollTestPane");
    Register(L"MozillaWindowClass");
    AM_SetSimpleMode(0);  // the scroll worker and hooks, no device window
    ASSERT_EQ(AM_InitLib(nullptr, nullptr, 0), 1);
}

LPARAM CursorParam() {
    POINT p{};
    GetCursorPos(&p);
    return MAKELPARAM(p.x, p.y);
}

TEST(Win32Scroll, TheWindowsOfTheTableGetTheirMessages) {
    StartLibrary();
    const struct {
        const char* what;
        const wchar_t* frameClass;
        bool withBar, focusFrame;
        int direction;
    } rows[] = {
        {"a horizontal ScrollBar beside the focus: its parent gets the pair", L"ScrollTestFrame", true, false, +1},
        {"the same to the left", L"ScrollTestFrame", true, false, -1},
        {"no scroll bar: the focus gets the pair with lParam 0", L"ScrollTestFrame", false, false, +1},
        {"MozillaWindowClass: one horizontal wheel notch", L"MozillaWindowClass", false, true, +1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        Scene s;
        Build(s, r.frameClass, r.withBar, r.focusFrame);
        ASSERT_NE(s.focus, nullptr);
        ASSERT_TRUE(BringToFront(s));
        amlib::SetForegroundClass(u"ScrollTestFrame");

        std::vector<Logged> expected;
        const WPARAM line = r.direction < 0 ? SB_LINELEFT : SB_LINERIGHT;
        if (r.frameClass == std::wstring(L"MozillaWindowClass")) {
            expected = {{s.focus, WM_MOUSEHWHEEL, MAKEWPARAM(0, r.direction * 120), CursorParam()}};
        } else {
            const HWND receiver = s.bar ? s.frame : s.focus;
            const LPARAM bar = reinterpret_cast<LPARAM>(s.bar);
            expected = {{receiver, WM_HSCROLL, line, bar}, {receiver, WM_HSCROLL, SB_ENDSCROLL, bar}};
        }
        g_log.clear();
        amlib::AddScrollSteps(r.direction);
        PumpUntil([&] { return g_log.size() >= expected.size(); }, 5000);
        PumpUntil([] { return false; }, 100);  // nothing more arrives
        EXPECT_EQ(g_log, expected);
    }
}

struct FocusProbe {
    plat::WindowHandle frame = 0, fromState = 0, byAttaching = 0, afterwards = 1;
};
FocusProbe g_focusProbe;  // written by the probe thread before the test reads it

DWORD WINAPI ProbeFocus(void*) {
    g_focusProbe.fromState = plat::FocusOfForegroundThread();
    g_focusProbe.byAttaching = plat::FocusByAttachingTo(g_focusProbe.frame);
    g_focusProbe.afterwards = reinterpret_cast<plat::WindowHandle>(GetFocus());  // detached again: none of its own
    return 0;
}

// The worker reads the focus from its own thread: from the foreground
// thread's GUI state, or by attaching its input for a moment.
TEST(Win32Scroll, AnotherThreadFindsTheFocusBothWays) {
    Register(L"ScrollTestFrame");
    Register(L"ScrollTestPane");
    Scene s;
    Build(s, L"ScrollTestFrame", true, false);
    ASSERT_TRUE(BringToFront(s));
    g_focusProbe = {};
    g_focusProbe.frame = reinterpret_cast<plat::WindowHandle>(s.frame);
    // A system thread, as the library starts its own (see README).
    HANDLE thread = CreateThread(nullptr, 0, ProbeFocus, nullptr, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    ASSERT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
    CloseHandle(thread);
    EXPECT_EQ(g_focusProbe.fromState, reinterpret_cast<plat::WindowHandle>(s.focus));
    EXPECT_EQ(g_focusProbe.byAttaching, reinterpret_cast<plat::WindowHandle>(s.focus));
    EXPECT_EQ(g_focusProbe.afterwards, 0u);
}

}  // namespace
