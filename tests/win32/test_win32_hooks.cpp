// The global hooks on real Win32 (Wine in a virtual display), driven with
// real X input from xdotool: clicks, wheel and tilt (event 11), a client
// that swallows a click, keys with modifiers (event 13), and foreground
// changes (event 10).
//
// Wine starts a Unix program named by CreateProcessW, but its handle cannot
// be waited on, so every action is one xdotool command line and the tests
// wait for the input's effects instead. Wine only sees X input over its own
// windows: the pointer is first moved over the test window.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "devicelib/amlib.h"
#include "devicelib/core/raw_keyboard.h"
#include "devicelib/devices/trigger_bindings.h"
#include "devicelib/core/input_state.h"
#include "testing/hook_recorder.h"
#include "testing/win32/wine_ui.h"

namespace {

using namespace wine_ui;


using testing_support::ClearHookEvents;
using testing_support::HookEvent;
using testing_support::HookEventsOf;
using testing_support::RecordHookEvent;
using testing_support::SetMouseHookResult;

// The recorder keeps event 10's windows as the record's integers.
HWND Hwnd(std::uintptr_t window) { return reinterpret_cast<HWND>(window); }

// Counts left-button presses on every window of the classes registered here, because they all
// share TestWindowProc. Only the owned-input test resets it, once per case.
int g_leftDowns = 0;  // WM_LBUTTONDOWN that reached a test window

// A test checks this count to see whether a click got past the hook to the window. Every message,
// the counted one included, still goes on to default handling.
LRESULT CALLBACK TestWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_LBUTTONDOWN) ++g_leftDowns;
    return DefWindowProcW(hwnd, msg, wp, lp);
}

// Each class shares the same procedure. The return value is ignored because SetUp registers the
// same name before every test: a repeated registration fails, but the first one stays usable for
// CreateWindowExW.
void RegisterTestClass(const wchar_t* name) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = TestWindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // the arrow;
    // A system colour index plus 1 is the Win32 way to give a class that colour as its background
    // brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = name;
    RegisterClassW(&wc);
}

// Gives the middle in screen coordinates, rounding down. For the target as created (100, 100, 400
// by 300) the rectangle is 100..500 by 100..400, so the centre is (300, 250).
POINT Centre(HWND window) {
    RECT r;
    GetWindowRect(window, &r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Compares without regard to case, as Windows does for paths.
bool SameText(const std::wstring& a, const std::wstring& b) { return lstrcmpiW(a.c_str(), b.c_str()) == 0; }

// On success `size` comes back as the number of characters written, without the terminator, so the
// string has the exact length. On failure the result is empty, which the tests check for.
std::wstring ImageOf(HANDLE process) {
    wchar_t buf[MAX_PATH] = {};
    DWORD size = MAX_PATH;
    return QueryFullProcessImageNameW(process, 0, buf, &size) ? std::wstring(buf, size) : std::wstring();
}

// A started library (hooks only) and a visible test window with the pointer
// over its middle.
class Win32Hooks : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(XdotoolInstalled()) << "xdotool is not installed";
        RegisterTestClass(L"TrelliskHookTarget");
        target = CreateWindowExW(0, L"TrelliskHookTarget", L"hook target", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100,
                                 100, 400, 300, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(target, nullptr);
        SetForegroundWindow(target);
        PumpFor(300);  // mapped by the X server
        // The mode is set before AM_InitLib, which reads it when it starts.
        AM_SetSimpleMode(0);
        ASSERT_EQ(AM_InitLib(RecordHookEvent, nullptr, 0), 1);
        // The pointer is moved only after the library has started. Any hook events the move causes
        // are then recorded, and the next line discards them.
        ASSERT_TRUE(PointAt(Centre(target)));
        // Clears what setup produced, such as the move and the foreground change, so each test
        // counts only its own input.
        ClearHookEvents();
    }

    // Moves the pointer and waits until Wine has seen it arrive.
    bool PointAt(POINT p) {
        // If the xdotool command fails, the method returns at once without waiting.
        if (!Xdotool(MoveTo(p))) return false;
        return PumpUntil(
            [&] {
                POINT now;
                return GetCursorPos(&now) && now.x == p.x && now.y == p.y;
            },
            5000);
    }

    // Waits until `count` events of a kind have arrived, then a little more
    // so that an extra one would show.
    bool WaitFor(int type, std::size_t count) {
        // The result reflects only whether the count was reached. The extra 150 ms lets any
        // surplus event arrive, so that a caller's exact size check can catch duplicates.
        const bool ok = PumpUntil([&] { return HookEventsOf(type).size() >= count; }, 5000);
        PumpFor(150);
        return ok;
    }

    HWND target = nullptr;
};

// xButton is the X button number given to xdotool. actions lists the expected event 11 action
// codes in order. wheel and hwheel are the deltas that every one of those events must carry.
struct ButtonCase {
    const wchar_t* xButton;
    std::vector<int> actions;
    int wheel, hwheel;
};

TEST_F(Win32Hooks, ClicksWheelAndTiltRaiseEvent11OverTheWindow) {
    // A button gives two events (press and release) and a wheel or tilt notch gives one. Each
    // notch is ±120, one WHEEL_DELTA.
    const ButtonCase cases[] = {
        {L"1", {1, 2}, 0, 0},    // left
        {L"3", {3, 4}, 0, 0},    // right
        {L"2", {5, 6}, 0, 0},    // middle
        {L"8", {7, 8}, 0, 0},    // back: first extra button
        {L"9", {9, 10}, 0, 0},   // forward: second extra button
        {L"4", {12}, 120, 0},    // wheel away from the user
        {L"5", {12}, -120, 0},   // wheel toward the user
        {L"6", {13}, 0, -120},   // tilt left
        {L"7", {13}, 0, 120},    // tilt right
    };
    for (const ButtonCase& c : cases) {
        // The narrowing copies each wide character as a char, which is enough for the ASCII digits
        // used here.
        SCOPED_TRACE(testing::Message() << "X button " << std::string(c.xButton, c.xButton + wcslen(c.xButton)));
        // Cleared per case so that each case's count stands on its own.
        ClearHookEvents();
        ASSERT_TRUE(Xdotool(std::wstring(L"click ") + c.xButton));
        ASSERT_TRUE(WaitFor(AM_EVENT_MOUSE_HOOK, c.actions.size()));
        const std::vector<HookEvent> seen = HookEventsOf(AM_EVENT_MOUSE_HOOK);
        // An exact size after WaitFor's extra pause rejects any extra event.
        ASSERT_EQ(seen.size(), c.actions.size());
        for (std::size_t i = 0; i < seen.size(); ++i) {
            const AM_MOUSE_HOOK_DEF& m = seen[i].mouse;
            EXPECT_EQ(m.action, c.actions[i]);
            EXPECT_EQ(m.wheelDelta, c.wheel);
            EXPECT_EQ(m.hwheelDelta, c.hwheel);
            // The OR of the three reserved fields is 0 only if each one is 0.
            EXPECT_EQ(m.reserved[0] | m.reserved[1] | m.reserved[2], 0);
            // The record keeps windows as integers, hence the cast through UINT_PTR. The target
            // has no child windows, so both the window under the pointer and its top-level window
            // must be the target.
            EXPECT_EQ(reinterpret_cast<HWND>(static_cast<UINT_PTR>(m.window)), target);
            EXPECT_EQ(reinterpret_cast<HWND>(static_cast<UINT_PTR>(m.topWindow)), target);
        }
    }
}

TEST_F(Win32Hooks, AClientResultOf1KeepsTheClickFromTheWindow) {
    // The recorder's callback now returns 1 for mouse hook events.
    SetMouseHookResult(1);
    ASSERT_TRUE(Xdotool(L"click 1"));
    ASSERT_TRUE(WaitFor(AM_EVENT_MOUSE_HOOK, 2));
    // Both events still reach the callback (WaitFor saw 2); only the window's count shows that the
    // press was held back.
    EXPECT_EQ(g_leftDowns, 0);

    // The same click with the result left at 0 reaches the window.
    SetMouseHookResult(0);
    ClearHookEvents();
    ASSERT_TRUE(Xdotool(L"click 1"));
    ASSERT_TRUE(WaitFor(AM_EVENT_MOUSE_HOOK, 2));
    EXPECT_EQ(g_leftDowns, 1);
}

// Builds a one-line text of every key event, streamed on failure so that a count mismatch shows
// what actually arrived.
std::string Describe(const std::vector<HookEvent>& keys) {
    std::string out;
    for (const HookEvent& s : keys)
        out += "vk " + std::to_string(s.key.virtualKey) + (s.key.keyDown ? " down" : " up") + " mods " +
               std::to_string(s.key.modifiers) + " scan " + std::to_string(s.key.scanCode) + "; ";
    return out;
}

TEST_F(Win32Hooks, InputOwnedByTheLibrarysFeaturesNeverReachesTheWindow) {
    struct Case {
        const char* name;
        std::uint32_t triggerMask;
        int wheelMode;
        const wchar_t* xButton;
        std::vector<int> actions;  // before the right click that closes each case
    };
    const Case cases[] = {
        {"left click with a left trigger", 1, 0, L"1", {}},
        {"wheel in a wheel mode", 0, 3, L"4", {}},
        {"tilt in a wheel mode still reported", 0, 3, L"7", {13}},
        {"left click, nothing owned", 0, 0, L"1", {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Writes the library's shared state directly. A mask of 1 makes the library own the left
        // button, and wheel mode 3 makes it own the wheel but still report tilt. Both are set back
        // to 0 after the loop.
        amlib::Triggers().mouseButtonMask.store(c.triggerMask);
        amlib::Input().wheelMode.store(c.wheelMode);
        ClearHookEvents();
        g_leftDowns = 0;
        // The right click after it marks the end: its events arrive last.
        ASSERT_TRUE(Xdotool(std::wstring(L"click ") + c.xButton + L" click 3"));
        // The +2 is for the closing right click's two events. For example, "left click, nothing
        // owned" waits for 4: actions 1, 2, 3 and 4.
        ASSERT_TRUE(WaitFor(AM_EVENT_MOUSE_HOOK, c.actions.size() + 2));
        std::vector<int> actions;
        for (const HookEvent& s : HookEventsOf(AM_EVENT_MOUSE_HOOK)) actions.push_back(s.mouse.action);
        std::vector<int> expected = c.actions;
        // The closing right click is never owned, so {3, 4} always ends the list.
        expected.insert(expected.end(), {3, 4});
        EXPECT_EQ(actions, expected);
        // The window sees a press only when the case lists action 1 first. {} gives 0, {13} gives
        // 0 and {1, 2} gives 1.
        EXPECT_EQ(g_leftDowns, c.actions.empty() || c.actions[0] != 1 ? 0 : 1);
    }
    amlib::Triggers().mouseButtonMask.store(0);
    amlib::Input().wheelMode.store(0);
}

struct KeyStep {
    // `down` is the expected keyDown value (1 or 0). `modifiers` is the expected bit set after
    // that key.
    int virtualKey, down, modifiers;
};

TEST_F(Win32Hooks, KeysRaiseEvent13WithTheModifierBits) {
    struct Case {
        const wchar_t* keys;
        std::vector<KeyStep> steps;
    };
    // Left-hand modifiers only: Wine 8 in a virtual display reports every
    // right-hand modifier as its left and its right key together.
    const Case cases[] = {
        {L"keydown Control_L key a keyup Control_L",
         {{VK_LCONTROL, 1, 1}, {'A', 1, 1}, {'A', 0, 1}, {VK_LCONTROL, 0, 0}}},
        {L"keydown Shift_L keydown Alt_L key b keyup Alt_L keyup Shift_L",
         {{VK_LSHIFT, 1, 2}, {VK_LMENU, 1, 6}, {'B', 1, 6}, {'B', 0, 6}, {VK_LMENU, 0, 2}, {VK_LSHIFT, 0, 0}}},
        {L"keydown Super_L key c keyup Super_L", {{VK_LWIN, 1, 8}, {'C', 1, 8}, {'C', 0, 8}, {VK_LWIN, 0, 0}}},
    };
    for (const Case& c : cases) {
        ClearHookEvents();
        ASSERT_TRUE(Xdotool(c.keys));
        ASSERT_TRUE(WaitFor(AM_EVENT_KEY, c.steps.size()));
        const std::vector<HookEvent> seen = HookEventsOf(AM_EVENT_KEY);
        // Describe is streamed on failure so that a mismatch shows every key that arrived.
        ASSERT_EQ(seen.size(), c.steps.size()) << Describe(seen);
        for (std::size_t i = 0; i < seen.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(seen[i].key.virtualKey, c.steps[i].virtualKey);
            EXPECT_EQ(seen[i].key.keyDown, c.steps[i].down);
            EXPECT_EQ(seen[i].key.modifiers, c.steps[i].modifiers);
            // Only the scan code being nonzero is checked, not its value.
            EXPECT_NE(seen[i].key.scanCode, 0);
        }
    }
}

TEST_F(Win32Hooks, ClickingAnotherWindowRaisesEvent10WithItsClassAndImage) {
    RegisterTestClass(L"TrelliskOtherFrame");
    // Placed at x 560, right of the target (100..500), so that the two windows do not overlap.
    HWND other = CreateWindowExW(0, L"TrelliskOtherFrame", L"other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 560, 100, 300,
                                 200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(other, nullptr);
    PumpFor(300);
    // The target is brought back to the front and events are cleared, so that the click alone
    // causes the foreground change.
    SetForegroundWindow(target);
    PumpFor(200);
    ClearHookEvents();

    ASSERT_TRUE(PointAt(Centre(other)));
    ASSERT_TRUE(Xdotool(L"click 1"));
    // Waits for both the actual foreground window and at least one event. The last event is
    // checked because more than one may arrive.
    ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == other && !HookEventsOf(AM_EVENT_FOREGROUND).empty(); },
                          5000));
    const HookEvent last = HookEventsOf(AM_EVENT_FOREGROUND).back();
    EXPECT_EQ(last.className, L"TrelliskOtherFrame");
    EXPECT_EQ(Hwnd(last.window), other);
    EXPECT_EQ(Hwnd(last.topWindow), other);
    // The other window belongs to this process, so the image path must be this process's own. On
    // failure only the path's length is reported.
    EXPECT_TRUE(SameText(last.imagePath, ImageOf(GetCurrentProcess()))) << "image path " << last.imagePath.size();
}

TEST_F(Win32Hooks, AnOwnedPopUpInFrontNamesItsOwner) {
    RegisterTestClass(L"TrelliskPopup");
    // Passing the target with WS_POPUP makes it the pop-up's owner, not its parent.
    HWND popup = CreateWindowExW(0, L"TrelliskPopup", L"pop-up", WS_POPUP | WS_CAPTION | WS_VISIBLE, 560, 100, 300,
                                 200, target, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(popup, nullptr);
    PumpFor(300);
    // Events are cleared twice: once after creating the pop-up and again after refocusing the
    // target, so only the switch to the pop-up counts.
    ClearHookEvents();
    SetForegroundWindow(target);
    PumpFor(200);
    ClearHookEvents();
    ASSERT_TRUE(SetForegroundWindow(popup));
    ASSERT_TRUE(PumpUntil([] { return !HookEventsOf(AM_EVENT_FOREGROUND).empty(); }, 5000));
    const HookEvent last = HookEventsOf(AM_EVENT_FOREGROUND).back();
    EXPECT_EQ(Hwnd(last.window), popup);
    // The event names the pop-up as the window, but gives its owner as the top window and the
    // owner's class name.
    EXPECT_EQ(Hwnd(last.topWindow), target);
    EXPECT_EQ(last.className, L"TrelliskHookTarget");
}

TEST_F(Win32Hooks, AnotherProgramInFrontReportsItsOwnImage) {
    wchar_t command[] = L"notepad.exe";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessW(nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    // The thread handle is not needed, so it is closed at once.
    CloseHandle(pi.hThread);
    const bool seen = PumpUntil(
        [] {
            for (const HookEvent& s : HookEventsOf(AM_EVENT_FOREGROUND))
                if (s.className == L"Notepad") return true;
            return false;
        },
        10000);
    // The image is read before the process is ended. All cleanup comes before ASSERT_TRUE(seen),
    // so that a failure does not return early and leave Notepad running.
    const std::wstring image = ImageOf(pi.hProcess);
    TerminateProcess(pi.hProcess, 0);
    WaitForSingleObject(pi.hProcess, 5000);
    CloseHandle(pi.hProcess);
    ASSERT_TRUE(seen);
    for (const HookEvent& s : HookEventsOf(AM_EVENT_FOREGROUND)) {
        if (s.className != L"Notepad") continue;
        EXPECT_FALSE(image.empty());
        EXPECT_TRUE(SameText(s.imagePath, image));
        // Notepad's events name its own top-level window, so the window and the top window are
        // equal.
        EXPECT_EQ(s.window, s.topWindow);
    }
}

TEST_F(Win32Hooks, AFrameHostingAnotherProcessReportsThatProcess) {
    RegisterTestClass(L"TrelliskHostFrame");
    HWND frame = CreateWindowExW(0, L"TrelliskHostFrame", L"host", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE,
                                 560, 100, 300, 200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(frame, nullptr);
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring helper(self);
    // If the path has no backslash, find_last_of returns npos, npos + 1 wraps to 0, and only the
    // file name is left.
    helper = helper.substr(0, helper.find_last_of(L'\\') + 1) + L"hosted_child.exe";
    // The path is quoted so that spaces survive. The frame handle is passed as a decimal number.
    std::wstring command = L"\"" + helper + L"\" " + std::to_wstring(reinterpret_cast<UINT_PTR>(frame));
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    CloseHandle(pi.hThread);
    const bool hosted =
        PumpUntil([&] { return FindWindowExW(frame, nullptr, L"TrelliskHostedChild", nullptr) != nullptr; }, 10000);
    const std::wstring helperImage = ImageOf(pi.hProcess);

    SetForegroundWindow(target);
    PumpFor(300);
    // The target is made foreground first and then events are cleared, so that the switch to the
    // frame is reported fresh.
    ClearHookEvents();
    SetForegroundWindow(frame);
    const bool reported = PumpUntil(
        [&] {
            const std::vector<HookEvent> seen = HookEventsOf(AM_EVENT_FOREGROUND);
            return !seen.empty() && Hwnd(seen.back().window) == frame;
        },
        5000);
    // Read right after the frame's report and again after the target's, to see the flag set and
    // then cleared.
    const int flagWhileHosting = amlib::Input().foregroundHostsOtherProcess.load();
    SetForegroundWindow(target);
    PumpUntil([&] { return !HookEventsOf(AM_EVENT_FOREGROUND).empty() && Hwnd(HookEventsOf(AM_EVENT_FOREGROUND).back().window) == target; },
              5000);
    const int flagAfter = amlib::Input().foregroundHostsOtherProcess.load();
    // All cleanup comes before the assertions, so that a failure does not leave the frame or the
    // helper running.
    DestroyWindow(frame);
    WaitForSingleObject(pi.hProcess, 5000);
    CloseHandle(pi.hProcess);

    ASSERT_TRUE(hosted);
    ASSERT_TRUE(reported);
    // Picks the first event that names the frame. It yields an empty HookEvent if none does,
    // although `reported` guarantees that one exists.
    const HookEvent atFrame = [&] {
        for (const HookEvent& s : HookEventsOf(AM_EVENT_FOREGROUND))
            if (Hwnd(s.window) == frame) return s;
        return HookEvent{};
    }();
    EXPECT_EQ(atFrame.className, L"TrelliskHostFrame");
    EXPECT_FALSE(helperImage.empty());
    // The class name is the frame's, but the image path is the hosted helper's, not this
    // process's.
    EXPECT_TRUE(SameText(atFrame.imagePath, helperImage));
    EXPECT_EQ(flagWhileHosting, 1);
    EXPECT_EQ(flagAfter, 0);
}

}  // namespace
