// The three global hooks on the simulated desktop: events 10, 11 and 13 with
// their payloads, the input the library swallows, and the keyboard side of
// pointer slow-down. The simulated hooks run on the thread that feeds the
// input, so every event has arrived when the feeding call returns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devicelib/amlib.h"
#include "devicelib/core/raw_keyboard.h"
#include "devicelib/core/hooks.h"
#include "devicelib/core/input_state.h"
#include "devicelib/core/library_state.h"
#include "devicelib/devices/trigger_bindings.h"
#include "platform/input.h"
#include "platform/sim/sim_model.h"
#include "testing/hook_recorder.h"

namespace {

constexpr std::uintptr_t kMarker = 0xB9DB51;

using testing_support::ClearHookEvents;
using testing_support::HookEvent;
using testing_support::HookEventsOf;
using testing_support::RecordHookEvent;
using testing_support::SetMouseHookResult;

struct Win {
    std::u16string className;
    std::uint32_t style = plat::kStyleVisible;
    plat::WindowHandle parent = 0;
    plat::WindowHandle owner = 0;
    plat::Rect rect;
    std::uint32_t processId = 0;
};
plat::WindowHandle Make(const Win& w) {
    sim::WindowSpec spec;
    spec.className = w.className;
    spec.style = w.style;
    spec.parent = w.parent;
    spec.owner = w.owner;
    spec.rect = w.rect;
    spec.processId = w.processId;
    return sim::CreateWindow(spec);
}

// A started library without the message-window thread: only the hooks act.
class Hooks : public ::testing::Test {
protected:
    void SetUp() override {
        AM_SetSimpleMode(0);
        ASSERT_EQ(AM_InitLib(RecordHookEvent, nullptr, 0), 1);
        sim::AddProcess(300, u"C:\\Apps\\editor.exe");
        frame = Make({.className = u"EditorFrame",
                                   .style = plat::kStyleVisible | plat::kStyleOverlappedWindow,
                                   .rect = {100, 100, 900, 700},
                                   .processId = 300});
        pane = Make({.className = u"EditorPane",
                                  .style = plat::kStyleVisible | plat::kStyleChild,
                                  .parent = frame,
                                  .rect = {0, 0, 400, 300}});
        plat::SetCursorPosition({150, 150});
    }
    plat::WindowHandle frame = 0, pane = 0;
};

plat::MouseInput Mouse(std::uint32_t flags, std::int32_t data = 0, std::uintptr_t extra = 0) {
    plat::MouseInput m;
    m.flags = flags;
    m.mouseData = static_cast<std::uint32_t>(data);
    m.extraInfo = extra;
    return m;
}

// ---- mouse: action codes ----

struct ActionCase {
    const char* name;
    plat::MouseInput input;
    int action, wheel, hwheel;
};

TEST_F(Hooks, EveryClickAndWheelMessageRaisesItsActionCode) {
    using namespace plat;
    const ActionCase cases[] = {
        {"left down", Mouse(kMouseEventLeftDown), 1, 0, 0},
        {"left up", Mouse(kMouseEventLeftUp), 2, 0, 0},
        {"right down", Mouse(kMouseEventRightDown), 3, 0, 0},
        {"right up", Mouse(kMouseEventRightUp), 4, 0, 0},
        {"middle down", Mouse(kMouseEventMiddleDown), 5, 0, 0},
        {"middle up", Mouse(kMouseEventMiddleUp), 6, 0, 0},
        {"X1 down", Mouse(kMouseEventXDown, kXButton1), 7, 0, 0},
        {"X1 up", Mouse(kMouseEventXUp, kXButton1), 8, 0, 0},
        {"X2 down", Mouse(kMouseEventXDown, kXButton2), 9, 0, 0},
        {"X2 up", Mouse(kMouseEventXUp, kXButton2), 10, 0, 0},
        {"wheel away", Mouse(kMouseEventWheel, 120), 12, 120, 0},
        {"wheel toward, two notches", Mouse(kMouseEventWheel, -240), 12, -240, 0},
        {"tilt left", Mouse(kMouseEventHWheel, -120), 13, 0, -120},
        {"tilt right, fine", Mouse(kMouseEventHWheel, 30), 13, 0, 30},
    };
    for (const ActionCase& c : cases) {
        SCOPED_TRACE(c.name);
        ClearHookEvents();
        EXPECT_TRUE(sim::HardwareMouse(0, c.input));
        const std::vector<HookEvent> seen = HookEventsOf(AM_EVENT_MOUSE_HOOK);
        ASSERT_EQ(seen.size(), 1u);
        const AM_MOUSE_HOOK_DEF& m = seen[0].mouse;
        EXPECT_EQ(m.action, c.action);
        EXPECT_EQ(m.wheelDelta, c.wheel);
        EXPECT_EQ(m.hwheelDelta, c.hwheel);
        EXPECT_EQ(m.reserved[0] | m.reserved[1] | m.reserved[2], 0);
        EXPECT_EQ(m.result, 0);
        EXPECT_EQ(m.window, pane);
        EXPECT_EQ(m.topWindow, frame);
    }
}

TEST_F(Hooks, OtherMouseMessagesPassWithoutAnEvent) {
    struct Case {
        const char* name;
        std::uint32_t message, mouseData;
    };
    const Case cases[] = {
        {"left double click", 0x0203, 0},
        {"right double click", 0x0206, 0},
        {"X down naming no known button", plat::kMsgXButtonDown, 3u << 16},
        {"X up naming no button", plat::kMsgXButtonUp, 0},
        {"plain motion", plat::kMsgMouseMove, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plat::MouseHookEvent e;
        e.message = c.message;
        e.mouseData = c.mouseData;
        e.point = {150, 150};
        EXPECT_EQ(amlib::MouseHook(e), 0);
        EXPECT_TRUE(HookEventsOf(AM_EVENT_MOUSE_HOOK).empty());
    }
}

TEST_F(Hooks, PointerOverAnOwnedPopUpNamesItsOwnerAsTopLevel) {
    const plat::WindowHandle popup = Make({.className = u"Tip",
                                                        .style = plat::kStyleVisible | plat::kStylePopup,
                                                        .owner = frame,
                                                        .rect = {1000, 100, 1200, 200}});
    plat::SetCursorPosition({1050, 150});
    EXPECT_TRUE(sim::HardwareMouse(0, Mouse(plat::kMouseEventRightDown)));
    const std::vector<HookEvent> seen = HookEventsOf(AM_EVENT_MOUSE_HOOK);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].mouse.window, popup);
    EXPECT_EQ(seen[0].mouse.topWindow, frame);
}

// ---- mouse: what the library swallows ----

struct SwallowCase {
    const char* name;
    std::uint32_t triggerMask;
    int moveFunction, slowdown, wheelMode, spotlight;
    plat::MouseInput input;
    bool passes;
    int events;
};

TEST_F(Hooks, InputThatTheLibrarysFeaturesOwnIsSwallowed) {
    using namespace plat;
    const SwallowCase cases[] = {
        {"left click with a left trigger", 1, 0, 0, 0, 0, Mouse(kMouseEventLeftDown), false, 0},
        {"left release with a left trigger", 1, 0, 0, 0, 0, Mouse(kMouseEventLeftUp), false, 0},
        {"right click with a left trigger", 1, 0, 0, 0, 0, Mouse(kMouseEventRightDown), true, 1},
        {"middle with a middle trigger", 4, 0, 0, 0, 0, Mouse(kMouseEventMiddleDown), false, 0},
        {"X2 with an X2 trigger", 16, 0, 0, 0, 0, Mouse(kMouseEventXUp, kXButton2), false, 0},
        {"X1 with an X2 trigger", 16, 0, 0, 0, 0, Mouse(kMouseEventXUp, kXButton1), true, 1},
        {"injected left click with a left trigger", 1, 0, 0, 0, 0, Mouse(kMouseEventLeftDown, 0, kMarker), true, 0},
        {"motion, nothing on", 0, 0, 0, 0, 0, Mouse(kMouseEventMove), true, 0},
        {"motion with the move function", 0, 1, 0, 0, 0, Mouse(kMouseEventMove), false, 0},
        {"motion while slowed down", 0, 0, 1, 0, 0, Mouse(kMouseEventMove), false, 0},
        {"injected motion while slowed down", 0, 0, 1, 0, 0, Mouse(kMouseEventMove, 0, kMarker), true, 0},
        {"wheel in a wheel mode", 0, 0, 0, 3, 0, Mouse(kMouseEventWheel, 120), false, 0},
        {"wheel held by the spotlight", 0, 0, 0, 0, 1, Mouse(kMouseEventWheel, -120), false, 0},
        {"tilt in a wheel mode", 0, 0, 0, 3, 1, Mouse(kMouseEventHWheel, 120), true, 1},
        {"wheel while slowed down", 0, 0, 1, 0, 0, Mouse(kMouseEventWheel, 120), true, 1},
    };
    amlib::InputState& in = amlib::Input();
    for (const SwallowCase& c : cases) {
        SCOPED_TRACE(c.name);
        amlib::Triggers().mouseButtonMask.store(c.triggerMask);
        in.moveFunction.store(c.moveFunction);
        in.slowdownActive.store(c.slowdown);
        in.wheelMode.store(c.wheelMode);
        in.spotlightHoldsWheel.store(c.spotlight);
        ClearHookEvents();
        EXPECT_EQ(sim::HardwareMouse(0, c.input), c.passes);
        EXPECT_EQ(HookEventsOf(AM_EVENT_MOUSE_HOOK).size(), static_cast<std::size_t>(c.events));
    }
}

TEST_F(Hooks, TheClientsResultSwallowsTheInput) {
    using namespace plat;
    struct Case {
        const char* name;
        plat::MouseInput input;
        int result;
        bool passes;
    };
    const Case cases[] = {
        {"click kept", Mouse(kMouseEventLeftDown), 1, false},
        {"click let through", Mouse(kMouseEventLeftDown), 0, true},
        {"tilt kept from every application", Mouse(kMouseEventHWheel, -120), 1, false},
        {"wheel kept with another value", Mouse(kMouseEventWheel, 120), 7, false},
        {"X1 release let through", Mouse(kMouseEventXUp, kXButton1), 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetMouseHookResult(c.result);
        EXPECT_EQ(sim::HardwareMouse(0, c.input), c.passes);
    }
    // The hook answers with the client's value itself.
    SetMouseHookResult(7);
    plat::MouseHookEvent e;
    e.message = kMsgMButtonDown;
    e.point = {150, 150};
    EXPECT_EQ(amlib::MouseHook(e), 7);
}

// ---- keyboard ----

plat::KeyInput Key(std::uint16_t vk, bool up, std::uintptr_t extra = 0) {
    plat::KeyInput k;
    k.virtualKey = vk;
    k.scanCode = static_cast<std::uint16_t>(vk + 0x100);  // any value; it must come back as given
    k.flags = up ? plat::kKeyEventUp : 0;
    k.extraInfo = extra;
    return k;
}

TEST_F(Hooks, KeysRaiseEvent13WithTheModifierStateAfterTheKey) {
    struct Step {
        std::uint16_t vk;
        bool up;
        int modifiers;
    };
    const Step steps[] = {
        {0xA2, false, 1},    // left Ctrl
        {0xA0, false, 3},    // left Shift
        {0xA4, false, 7},    // left Alt
        {0x5B, false, 15},   // left Windows
        {0xA3, false, 31},   // right Ctrl
        {0xA1, false, 63},   // right Shift
        {0xA5, false, 127},  // right Alt
        {0x5C, false, 255},  // right Windows
        {0x41, false, 255},  // 'A' has no bit
        {0x41, true, 255},
        {0xA2, true, 254},
        {0x5C, true, 126},
        {0xA0, true, 124},
        {0xA1, true, 92},
        {0xA5, true, 28},
        {0x5B, true, 20},
        {0xA4, true, 16},
        {0xA3, true, 0},
        {0xA3, true, 0},  // a second release changes nothing
    };
    int i = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(i++);
        ClearHookEvents();
        EXPECT_TRUE(sim::HardwareKey(0, Key(s.vk, s.up)));
        const std::vector<HookEvent> seen = HookEventsOf(AM_EVENT_KEY);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].key.modifiers, s.modifiers);
        EXPECT_EQ(seen[0].key.virtualKey, s.vk);
        EXPECT_EQ(seen[0].key.scanCode, s.vk + 0x100);
        EXPECT_EQ(seen[0].key.keyDown, s.up ? 0 : 1);
        EXPECT_EQ(amlib::Input().hookModifiers.load(), s.modifiers);
    }
}

TEST_F(Hooks, InjectedKeysAndKeysOutsideTheRangeAreLeftAlone) {
    EXPECT_TRUE(sim::HardwareKey(0, Key(0xA2, false, kMarker)));
    for (std::uint32_t vk : {0u, 255u, 256u, 0x1A2u}) {
        SCOPED_TRACE(vk);
        plat::KeyHookEvent e;
        e.message = plat::kMsgKeyDown;
        e.virtualKey = vk;
        EXPECT_EQ(amlib::KeyboardHook(e), 0);
    }
    EXPECT_TRUE(HookEventsOf(AM_EVENT_KEY).empty());
    EXPECT_EQ(amlib::Input().hookModifiers.load(), 0);
}

struct SlowdownCase {
    const char* name;
    int combination;
    std::vector<std::uint16_t> held;  // pressed in this order
    bool active;
};

TEST_F(Hooks, SlowdownSwitchesOnTheFoldedModifierState) {
    const SlowdownCase cases[] = {
        {"right Ctrl counts as Ctrl", 1, {0xA3}, true},
        {"left Ctrl", 1, {0xA2}, true},
        {"both Ctrl keys", 1, {0xA2, 0xA3}, true},
        {"Ctrl and Shift is not Ctrl", 1, {0xA2, 0xA0}, false},
        {"right Ctrl and left Shift", 3, {0xA3, 0xA0}, true},
        {"right Windows key", 8, {0x5C}, true},
        {"right Alt for Alt and Shift, Shift missing", 6, {0xA5}, false},
        {"no combination set", 0, {0xA2}, false},
        {"a plain key with the combination held", 2, {0xA1, 0x41}, true},
    };
    for (const SlowdownCase& c : cases) {
        SCOPED_TRACE(c.name);
        AM_SetSlowdoenModifier(c.combination, 5);
        for (std::uint16_t vk : c.held) sim::HardwareKey(0, Key(vk, false));
        EXPECT_EQ(amlib::Input().slowdownActive.load(), c.active ? 1 : 0);
        if (c.active) {
            EXPECT_EQ(amlib::Input().slowdownDivisor.load(), 5);
        }
        for (auto it = c.held.rbegin(); it != c.held.rend(); ++it) sim::HardwareKey(0, Key(*it, true));
        EXPECT_EQ(amlib::Input().slowdownActive.load(), 0);
        EXPECT_EQ(amlib::Input().hookModifiers.load(), 0);
    }
}

TEST_F(Hooks, SlowdownClearsItsRemaindersOnlyWhenItSwitchesOn) {
    amlib::InputState& in = amlib::Input();
    AM_SetSlowdoenModifier(1, 8);
    in.slowdownRemainderX.store(5);
    in.slowdownRemainderY.store(-3);
    sim::HardwareKey(0, Key(0xA3, false));
    ASSERT_EQ(in.slowdownActive.load(), 1);
    EXPECT_EQ(in.slowdownRemainderX.load(), 0);
    EXPECT_EQ(in.slowdownRemainderY.load(), 0);

    // Motion gathered while it is on survives further keys that keep it on.
    in.slowdownRemainderX.store(4);
    sim::HardwareKey(0, Key(0x41, false));
    sim::HardwareKey(0, Key(0x41, true));
    EXPECT_EQ(in.slowdownActive.load(), 1);
    EXPECT_EQ(in.slowdownRemainderX.load(), 4);
}

TEST_F(Hooks, TheKeyboardHookNeverSwallowsEvenWhileSlowedDown) {
    AM_SetSlowdoenModifier(1, 8);
    for (std::uint16_t vk : {0xA3, 0x41, 0x1B}) {
        EXPECT_TRUE(sim::HardwareKey(0, Key(vk, false)));
        EXPECT_EQ(amlib::Input().slowdownActive.load(), 1);  // keys without a modifier bit keep it on
    }
    EXPECT_EQ(HookEventsOf(AM_EVENT_KEY).size(), 3u);
}

// ---- foreground ----

std::u16string Digits(std::uint32_t n) {
    const std::string s = std::to_string(n);
    return std::u16string(s.begin(), s.end());
}

struct ForegroundCase {
    const char* name;
    bool frameOpenable;
    std::vector<std::pair<std::uint32_t, bool>> hosted;  // child windows of other processes: id, openable
    std::u16string path;
    int hostsOther;
    std::u16string framePath = u"C:\\Apps\\viewer.exe";
};

// 260 characters: with its terminating zero, one more than a 260-character
// buffer takes.
const std::u16string kTooLongPath = u"C:\\" + std::u16string(253, u'x') + u".exe";

TEST_F(Hooks, ForegroundChangeReportsClassImageAndHostedProcess) {
    const ForegroundCase cases[] = {
        {"plain application", true, {}, u"C:\\Apps\\viewer.exe", 0},
        {"process refuses query access", false, {}, u"", 0},
        {"frame hosting another process", true, {{510, true}}, u"C:\\Apps\\hosted510.exe", 1},
        {"the last hosted child counts", true, {{510, true}, {520, true}}, u"C:\\Apps\\hosted520.exe", 1},
        {"hosted process refuses query access", true, {{530, false}}, u"", 1},
        {"frame refuses: hosted children not looked at", false, {{510, true}}, u"", 0},
        {"frame's path too long: hosted children not looked at", true, {{540, true}}, u"", 0, kTooLongPath},
    };
    std::uint32_t pid = 400;
    for (const ForegroundCase& c : cases) {
        SCOPED_TRACE(c.name);
        ++pid;
        sim::AddProcess(pid, c.framePath, c.frameOpenable);
        const plat::WindowHandle top = Make({.className = u"ViewerFrame",
                                                          .style = plat::kStyleVisible | plat::kStyleOverlappedWindow,
                                                          .rect = {0, 0, 640, 480},
                                                          .processId = pid});
        Make({.className = u"ViewerToolbar",
                           .style = plat::kStyleVisible | plat::kStyleChild,
                           .parent = top,
                           .rect = {0, 0, 640, 40}});
        for (const auto& [hostedPid, openable] : c.hosted) {
            sim::AddProcess(hostedPid, u"C:\\Apps\\hosted" + Digits(hostedPid) + u".exe", openable);
            Make({.className = u"HostedContent",
                               .style = plat::kStyleVisible | plat::kStyleChild,
                               .parent = top,
                               .rect = {0, 40, 640, 480},
                               .processId = hostedPid});
        }
        ClearHookEvents();
        sim::SetForegroundWindow(top);
        const std::vector<HookEvent> seen = HookEventsOf(AM_EVENT_FOREGROUND);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].className, u"ViewerFrame");
        EXPECT_EQ(seen[0].imagePath, c.path);
        EXPECT_EQ(seen[0].window, top);
        EXPECT_EQ(seen[0].topWindow, top);
        EXPECT_EQ(amlib::Input().foregroundHostsOtherProcess.load(), c.hostsOther);
        EXPECT_EQ(amlib::ForegroundClass(), u"ViewerFrame");
        sim::DestroyWindow(top);
    }
}

TEST_F(Hooks, OwnedPopUpInFrontReportsItsOwnersClassAndProcess) {
    sim::AddProcess(610, u"C:\\Apps\\dialogs.exe");
    const plat::WindowHandle popup = Make({.className = u"#32770",
                                                        .style = plat::kStyleVisible | plat::kStylePopup,
                                                        .owner = frame,
                                                        .rect = {200, 200, 400, 300},
                                                        .processId = 300});
    sim::SetForegroundWindow(popup);
    const std::vector<HookEvent> seen = HookEventsOf(AM_EVENT_FOREGROUND);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].window, popup);
    EXPECT_EQ(seen[0].topWindow, frame);
    EXPECT_EQ(seen[0].className, u"EditorFrame");
    EXPECT_EQ(seen[0].imagePath, u"C:\\Apps\\editor.exe");
}

TEST_F(Hooks, HostingFlagLastsUntilTheNextForegroundChange) {
    sim::AddProcess(700, u"C:\\Apps\\frame.exe");
    sim::AddProcess(701, u"C:\\Apps\\app.exe");
    const plat::WindowHandle host = Make({.className = u"HostFrame",
                                                       .style = plat::kStyleVisible | plat::kStyleOverlappedWindow,
                                                       .rect = {0, 0, 640, 480},
                                                       .processId = 700});
    Make({.className = u"CoreWindow",
                       .style = plat::kStyleVisible | plat::kStyleChild,
                       .parent = host,
                       .rect = {0, 0, 640, 480},
                       .processId = 701});
    sim::SetForegroundWindow(host);
    EXPECT_EQ(amlib::Input().foregroundHostsOtherProcess.load(), 1);
    sim::SetForegroundWindow(frame);
    EXPECT_EQ(amlib::Input().foregroundHostsOtherProcess.load(), 0);
    EXPECT_EQ(amlib::ForegroundClass(), u"EditorFrame");
}

TEST_F(Hooks, LongClassAndImagePathAreBoundedTo260Characters) {
    const std::u16string longClass(300, u'K');
    const std::u16string longPath = u"C:\\" + std::u16string(290, u'p') + u".exe";
    sim::AddProcess(800, longPath);
    const plat::WindowHandle w = Make({.className = longClass,
                                                    .style = plat::kStyleVisible | plat::kStyleOverlappedWindow,
                                                    .rect = {0, 0, 100, 100},
                                                    .processId = 800});
    sim::SetForegroundWindow(w);
    const std::vector<HookEvent> seen = HookEventsOf(AM_EVENT_FOREGROUND);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].className, longClass.substr(0, 259));
    EXPECT_EQ(seen[0].imagePath, u"");  // a path that does not fit is not cut into a wrong one
}

TEST_F(Hooks, WithoutACallbackTheHooksStillTrackState) {
    AM_FreeLib();  // clears the callback and removes the hooks; call the procedures directly
    sim::AddProcess(900, u"C:\\Apps\\quiet.exe");
    amlib::ForegroundHook(frame);
    EXPECT_EQ(amlib::ForegroundClass(), u"EditorFrame");
    plat::KeyHookEvent k;
    k.virtualKey = 0xA3;
    EXPECT_EQ(amlib::KeyboardHook(k), 0);
    EXPECT_EQ(amlib::Input().hookModifiers.load(), amlib::kModRightCtrl);
    plat::MouseHookEvent m;
    m.message = plat::kMsgLButtonDown;
    EXPECT_EQ(amlib::MouseHook(m), 0);
    EXPECT_TRUE(HookEventsOf(AM_EVENT_KEY).empty());
}

}  // namespace
