// Input in the simulated desktop: what the library injects, the low-level
// hooks, cursor and keys, and raw input posted to registered windows.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

#include "devicelib/amlib.h"
#include "platform/sim/sim_model.h"
#include "tests/platform/pumped_window.h"
#include "testing/event_recorder.h"

using plat::WindowHandle;

namespace {

// The extra information the library puts on its own input.
constexpr std::uintptr_t kMarker = 0xB9DB51;

// Builds one key event for InjectInput. The extra information defaults to kMarker, so the event
// counts as the library's own. The scan code defaults to 0; the shift cases pass one explicitly
// (0x2A, 0x36) because the side of a key is taken from it.
plat::InputEvent Key(std::uint16_t vk, std::uint32_t flags, std::uintptr_t extra = kMarker,
                     std::uint16_t scan = 0) {
    plat::KeyInput k;
    k.virtualKey = vk;
    k.scanCode = scan;
    k.flags = flags;
    k.extraInfo = extra;
    return plat::InputEvent::Key(k);
}

// Returns a bare MouseInput rather than an InputEvent because sim::HardwareMouse and
// sim::OtherProgramMouse take it directly, while InjectInput callers wrap it with
// InputEvent::Mouse. Passing extra = 0 gives input without the library's marker, as the hardware
// motion and one wheel event below do.
plat::MouseInput Mouse(std::uint32_t flags, std::int32_t dx = 0, std::int32_t dy = 0, std::uint32_t data = 0,
                       std::uintptr_t extra = kMarker) {
    plat::MouseInput m;
    m.flags = flags;
    m.dx = dx;
    m.dy = dy;
    m.mouseData = data;
    m.extraInfo = extra;
    return m;
}

// A window of this process that takes raw input without pumping it, so the
// posted blocks stay readable.
WindowHandle RawTarget(std::uint16_t page, std::uint16_t usage, std::uint32_t flags = plat::kRawInputSink) {
    // The window is created in the simulation only and registered for a single usage page and
    // usage. The sink flag is the default, so delivery does not depend on which window is in
    // front. A failed registration is reported through EXPECT_TRUE, but the window is still
    // returned.
    sim::WindowSpec spec;
    spec.className = u"RawTarget";
    const WindowHandle w = sim::CreateWindow(spec);
    const plat::RawInputUsage entry{page, usage, flags};
    EXPECT_TRUE(plat::RegisterRawInput(&entry, 1, w));
    return w;
}

// Reads the lParam of the newest message posted to the target, with a limit of 1000 bytes. On an
// empty queue it returns a default block, so the caller's later expectations fail instead of
// indexing past the end.
plat::RawInputBlock LastBlock(WindowHandle target) {
    const auto posted = sim::PostedMessagesTo(target);
    EXPECT_FALSE(posted.empty());
    plat::RawInputBlock block;
    if (posted.empty()) return block;
    EXPECT_EQ(posted.back().message, plat::kMsgInput);
    EXPECT_EQ(plat::ReadRawInput(posted.back().lParam, 1000, block), plat::RawReadResult::Ok);
    return block;
}

template <typename T>
T At(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    // Values are copied with memcpy, so the offset needs no alignment. An offset past the end
    // leaves a zeroed value; callers first assert the byte count so a short buffer shows up there.
    T v{};
    if (offset + sizeof(T) <= bytes.size()) std::memcpy(&v, bytes.data() + offset, sizeof(T));
    return v;
}

// ---- hooks ----

std::mutex g_hookLock;
// These vectors are filled by the hook callbacks and read by the test bodies, always under
// g_hookLock.
std::vector<plat::MouseHookEvent> g_mouseEvents;
std::vector<plat::KeyHookEvent> g_keyEvents;
// The hooks read these flags on each call; tests flip them between inputs to switch swallowing on
// and off.
std::atomic<bool> g_swallowMoves{false};
std::atomic<bool> g_swallowKeys{false};

std::intptr_t RecordMouse(const plat::MouseHookEvent& e) {
    std::lock_guard<std::mutex> lock(g_hookLock);
    g_mouseEvents.push_back(e);
    // Only mouse-move messages are swallowed, and only while g_swallowMoves is set; button and
    // wheel messages always pass with 0.
    return e.message == plat::kMsgMouseMove && g_swallowMoves ? 1 : 0;
}

std::intptr_t RecordKey(const plat::KeyHookEvent& e) {
    std::lock_guard<std::mutex> lock(g_hookLock);
    g_keyEvents.push_back(e);
    // Unlike the mouse hook, this swallows every key message while the flag is set.
    return g_swallowKeys ? 1 : 0;
}

// The four events cover key down, key up, an X button and a wheel. The last one is built with
// extra 0, which shows the log keeps the extra information as given instead of stamping the marker
// on it.
TEST(InjectedInput, LogKeepsEveryEventWithItsExtraInformation) {
    const plat::InputEvent events[] = {
        Key(0xAF, 0),
        Key(0xAF, plat::kKeyEventUp),
        plat::InputEvent::Mouse(Mouse(plat::kMouseEventXDown, 0, 0, plat::kXButton2)),
        plat::InputEvent::Mouse(Mouse(plat::kMouseEventWheel, 0, 0, 3 * 120, 0)),
    };
    // InjectInput returns how many events it took; all four are expected.
    EXPECT_EQ(plat::InjectInput(events, 4), 4u);
    const auto log = sim::InjectedInput();
    ASSERT_EQ(log.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        // The kind is asserted first, so a mismatch stops the loop before the key and mouse
        // payloads are compared.
        ASSERT_EQ(log[i].kind, events[i].kind) << i;
        EXPECT_EQ(log[i].key, events[i].key) << i;
        EXPECT_EQ(log[i].mouse, events[i].mouse) << i;
    }
    EXPECT_EQ(log[0].key.extraInfo, kMarker);
    EXPECT_EQ(log[3].mouse.extraInfo, 0u);
}

// A fuzz target injects without end: the log keeps the newest events only,
// and input from another program is never in it.
TEST(InjectedInput, LogIsBoundedAndListsOnlyTheLibrarysOwn) {
    // OtherProgramMouse returns true because no hook is installed to swallow the event. The next
    // line checks that it is not logged as the library's input.
    EXPECT_TRUE(sim::OtherProgramMouse(Mouse(plat::kMouseEventWheel, 0, 0, 120))) << "no hook swallows it";
    EXPECT_TRUE(sim::InjectedInput().empty());
    plat::InputEvent key = Key(0x41, 0);
    // Each event carries its index as the scan code, so the newest can be recognised after
    // trimming. The last index is kInjectedLogCap + 9.
    for (std::size_t i = 0; i < sim::kInjectedLogCap + 10; ++i) {
        key.key.scanCode = static_cast<std::uint16_t>(i);
        plat::InjectInput(&key, 1);
    }
    const auto log = sim::InjectedInput();
    // The bounds allow the log to be trimmed in chunks: it must hold between half the cap and the
    // full cap. The exact size is left open.
    EXPECT_LE(log.size(), sim::kInjectedLogCap);
    EXPECT_GE(log.size(), sim::kInjectedLogCap / 2);
    EXPECT_EQ(log.back().key.scanCode, static_cast<std::uint16_t>(sim::kInjectedLogCap + 9)) << "the newest stays";
    sim::ClearInjectedInput();
    EXPECT_TRUE(sim::InjectedInput().empty());
}

// One injected mouse event together with what the hook and the raw block must show for it. PrintTo
// gives gtest the case name in failure messages.
struct MouseCase {
    const char* name;
    friend void PrintTo(const MouseCase& c, std::ostream* os) { *os << c.name; }
    std::uint32_t flags;
    std::uint32_t data;
    std::uint32_t hookMessage;
    // The expected high 16 bits of the hook's mouseData.
    std::uint16_t hookDataHigh;
    std::uint16_t rawFlags;
    std::int16_t rawData;
};

class MouseEvents : public ::testing::TestWithParam<MouseCase> {};

// Usage page 1, usage 2 is the HID generic-desktop mouse, so the raw registration receives the
// same injected event as the hook. The hook flags must be exactly the injected bit.
TEST_P(MouseEvents, HookMessageAndRawBlock) {
    const MouseCase& c = GetParam();
    const WindowHandle target = RawTarget(0x0001, 0x0002);
    plat::InstallMouseHook(RecordMouse);
    const plat::InputEvent e = plat::InputEvent::Mouse(Mouse(c.flags, 0, 0, c.data));
    plat::InjectInput(&e, 1);
    {
        std::lock_guard<std::mutex> lock(g_hookLock);
        ASSERT_EQ(g_mouseEvents.size(), 1u);
        EXPECT_EQ(g_mouseEvents[0].message, c.hookMessage);
        // The high word of the hook's mouseData carries the X button number or the wheel delta.
        EXPECT_EQ(g_mouseEvents[0].mouseData >> 16, c.hookDataHigh);
        EXPECT_EQ(g_mouseEvents[0].flags, plat::kMouseHookInjected);
        EXPECT_EQ(g_mouseEvents[0].extraInfo, kMarker);
    }
    const plat::RawInputBlock block = LastBlock(target);
    EXPECT_EQ(block.type, plat::RawInputType::Mouse);
    EXPECT_EQ(block.device, 0u) << "injected input has no device";
    EXPECT_EQ(block.mouse.buttonFlags, c.rawFlags);
    EXPECT_EQ(block.mouse.buttonData, c.rawData);
    EXPECT_EQ(block.mouse.extraInfo, kMarker);
}

// A traced example: WheelDown passes -120 as the uint32 0xFFFFFF88. The hook's high word is then
// expected to be 0xFF88, while the raw buttonData, as an int16, stays -120. X1 maps to hook word 1
// and raw Button4Down; X2 maps to word 2 and raw Button5Up.
INSTANTIATE_TEST_SUITE_P(
    Cases, MouseEvents,
    ::testing::Values(
        MouseCase{"LeftDown", plat::kMouseEventLeftDown, 0, plat::kMsgLButtonDown, 0, plat::kRawLeftDown, 0},
        MouseCase{"RightUp", plat::kMouseEventRightUp, 0, plat::kMsgRButtonUp, 0, plat::kRawRightUp, 0},
        MouseCase{"MiddleDown", plat::kMouseEventMiddleDown, 0, plat::kMsgMButtonDown, 0, plat::kRawMiddleDown, 0},
        MouseCase{"X1Down", plat::kMouseEventXDown, plat::kXButton1, plat::kMsgXButtonDown, 1, plat::kRawButton4Down,
                  0},
        MouseCase{"X2Up", plat::kMouseEventXUp, plat::kXButton2, plat::kMsgXButtonUp, 2, plat::kRawButton5Up, 0},
        MouseCase{"WheelDown", plat::kMouseEventWheel, static_cast<std::uint32_t>(-120), plat::kMsgMouseWheel,
                  0xFF88, plat::kRawWheel, -120},
        MouseCase{"TiltRight", plat::kMouseEventHWheel, 120, plat::kMsgMouseHWheel, 120, plat::kRawHWheel, 120}),
    [](const auto& info) { return std::string(info.param.name); });

// The device added here gives hardware motion a device handle. The cursor starts at (100, 100),
// and the move of (5, -3) lands it at (105, 97). HardwareMouse returns true because no hook
// swallowed the move.
TEST(MouseHook, SwallowedMotionLeavesTheCursorButStillReachesRawInput) {
    const WindowHandle target = RawTarget(0x0001, 0x0002);
    const plat::RawDeviceHandle mouse = sim::AddRawInputDevice({plat::RawInputType::Mouse, u"\\\\?\\HID#VID_1234&PID_0001#1"});
    plat::InstallMouseHook(RecordMouse);
    ASSERT_TRUE(plat::SetCursorPosition({100, 100}));

    EXPECT_TRUE(sim::HardwareMouse(mouse, Mouse(plat::kMouseEventMove, 5, -3, 0, 0)));
    plat::Point p;
    plat::CursorPosition(p);
    EXPECT_EQ(p, (plat::Point{105, 97}));

    g_swallowMoves = true;
    // With swallowing on, HardwareMouse returns false and the cursor stays at (105, 97). The hook
    // still saw the target, 105 + 8 = 113.
    EXPECT_FALSE(sim::HardwareMouse(mouse, Mouse(plat::kMouseEventMove, 8, 0, 0, 0)));
    plat::CursorPosition(p);
    EXPECT_EQ(p, (plat::Point{105, 97}));
    {
        std::lock_guard<std::mutex> lock(g_hookLock);
        ASSERT_EQ(g_mouseEvents.size(), 2u);
        EXPECT_EQ(g_mouseEvents[1].point, (plat::Point{113, 97})) << "the hook sees where the cursor would go";
        EXPECT_EQ(g_mouseEvents[1].flags, 0u) << "hardware input is not marked injected";
    }
    // The swallowed move still produced a raw block carrying the device and lastX 8. There are two
    // posted messages, one for each hardware move.
    const plat::RawInputBlock block = LastBlock(target);
    EXPECT_EQ(block.device, mouse);
    EXPECT_EQ(block.mouse.lastX, 8);
    EXPECT_EQ(sim::PostedMessagesTo(target).size(), 2u);

    // Injected motion is logged and moves the cursor when no hook objects.
    g_swallowMoves = false;
    // Relative motion starts from the unchanged (105, 97), so a move of (1, 1) gives (106, 98).
    const plat::InputEvent e = plat::InputEvent::Mouse(Mouse(plat::kMouseEventMove, 1, 1));
    plat::InjectInput(&e, 1);
    plat::CursorPosition(p);
    EXPECT_EQ(p, (plat::Point{106, 98}));
}

TEST(MouseHook, AbsoluteMotionMapsOntoThePrimaryMonitor) {
    // The left monitor lies at negative x. The second one, added with true, is the primary.
    // Absolute coordinates are scaled onto the primary alone: 32768 × 1920 / 65536 = 960 and 16384
    // × 1080 / 65536 = 270, not a point across the whole -1280..1920 desktop.
    sim::AddMonitor({-1280, 0, 0, 1024}, {-1280, 0, 0, 1024});
    sim::AddMonitor({0, 0, 1920, 1080}, {0, 0, 1920, 1040}, true);
    const plat::InputEvent e =
        plat::InputEvent::Mouse(Mouse(plat::kMouseEventMove | plat::kMouseEventAbsolute, 32768, 16384));
    plat::InjectInput(&e, 1);
    plat::Point p;
    plat::CursorPosition(p);
    EXPECT_EQ(p, (plat::Point{960, 270}));
}

struct KeyCase {
    const char* name;
    friend void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }
    // All events are injected in one call, so modifier state from earlier events applies to later
    // ones.
    std::vector<plat::InputEvent> events;
    std::vector<std::uint32_t> messages;   // seen by the hook, in order
    std::uint32_t lastFlags;               // hook flags of the last event
    std::vector<std::uint8_t> downAfter;   // keys down afterwards
    std::vector<std::uint8_t> upAfter;     // keys up afterwards
};

class KeyEvents : public ::testing::TestWithParam<KeyCase> {};

// The hook is installed before a single InjectInput call for the whole list. The lock is held to
// the end, across the KeyIsDown checks.
TEST_P(KeyEvents, HookMessagesAndKeyState) {
    const KeyCase& c = GetParam();
    plat::InstallKeyboardHook(RecordKey);
    plat::InjectInput(c.events.data(), c.events.size());
    std::lock_guard<std::mutex> lock(g_hookLock);
    ASSERT_EQ(g_keyEvents.size(), c.messages.size());
    for (std::size_t i = 0; i < c.messages.size(); ++i) EXPECT_EQ(g_keyEvents[i].message, c.messages[i]) << i;
    EXPECT_EQ(g_keyEvents.back().flags, c.lastFlags);
    EXPECT_EQ(g_keyEvents.back().extraInfo, kMarker);
    for (std::uint8_t vk : c.downAfter) EXPECT_TRUE(plat::KeyIsDown(vk)) << int(vk);
    for (std::uint8_t vk : c.upAfter) EXPECT_FALSE(plat::KeyIsDown(vk)) << int(vk);
}

// Short alias; every case's last flags include the injected bit.
constexpr std::uint32_t kInj = plat::kKeyHookInjected;

// Traced cases: Left Alt down is itself a system key, and F pressed while Alt is held is one too,
// with the Alt flag. Control with the extended flag becomes right Control, so K stays a plain key
// even with Alt down. A generic Shift with scan 0x2A counts as left Shift. Releasing right Shift
// clears the generic Shift as well.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeyEvents,
    ::testing::Values(
        KeyCase{"PlainTap",
                {Key('A', 0), Key('A', plat::kKeyEventUp)},
                {plat::kMsgKeyDown, plat::kMsgKeyUp},
                kInj | plat::kKeyHookUp,
                {},
                {'A'}},
        KeyCase{"AltMakesSystemKeys",
                {Key(plat::kVkLMenu, 0), Key('F', 0)},
                {plat::kMsgSysKeyDown, plat::kMsgSysKeyDown},
                kInj | plat::kKeyHookAltDown,
                {plat::kVkLMenu, plat::kVkMenu, 'F'},
                {plat::kVkRMenu}},
        KeyCase{"CtrlAltIsNoSystemKey",
                {Key(plat::kVkControl, plat::kKeyEventExtended), Key(plat::kVkMenu, 0), Key('K', 0)},
                {plat::kMsgKeyDown, plat::kMsgSysKeyDown, plat::kMsgKeyDown},
                kInj | plat::kKeyHookAltDown,
                {plat::kVkRControl, plat::kVkControl, plat::kVkLMenu},
                {plat::kVkLControl}},
        KeyCase{"GenericShiftIsTheLeftOne",
                {Key(plat::kVkShift, 0, kMarker, 0x2A)},
                {plat::kMsgKeyDown},
                kInj,
                {plat::kVkShift, plat::kVkLShift},
                {plat::kVkRShift}},
        KeyCase{"ReleaseClearsGenericState",
                {Key(plat::kVkRShift, 0, kMarker, 0x36), Key(plat::kVkRShift, plat::kKeyEventUp, kMarker, 0x36)},
                {plat::kMsgKeyDown, plat::kMsgKeyUp},
                kInj | plat::kKeyHookUp,
                {},
                {plat::kVkShift, plat::kVkRShift}}),
    [](const auto& info) { return std::string(info.param.name); });

// Usage 6 is the HID keyboard. The Control press with scan 0x1D and the extended flag is
// swallowed, so HardwareKey returns false and no key state changes. The raw block still carries
// the make code, the E0 flag and the generic key. The hook sees right Control with only the
// extended flag, since hardware input has no injected bit.
TEST(KeyboardHook, SwallowedKeyChangesNoStateButReachesRawInput) {
    const WindowHandle target = RawTarget(0x0001, 0x0006);
    const plat::RawDeviceHandle keyboard =
        sim::AddRawInputDevice({plat::RawInputType::Keyboard, u"\\\\?\\HID#VID_1234&PID_0002#1"});
    plat::InstallKeyboardHook(RecordKey);
    g_swallowKeys = true;
    plat::KeyInput k;
    k.virtualKey = plat::kVkControl;
    k.scanCode = 0x1D;
    k.flags = plat::kKeyEventExtended;
    EXPECT_FALSE(sim::HardwareKey(keyboard, k));
    EXPECT_FALSE(plat::KeyIsDown(plat::kVkControl));
    const plat::RawInputBlock block = LastBlock(target);
    EXPECT_EQ(block.type, plat::RawInputType::Keyboard);
    EXPECT_EQ(block.device, keyboard);
    EXPECT_EQ(block.keyboard.makeCode, 0x1D);
    EXPECT_EQ(block.keyboard.flags, plat::kRawKeyE0);
    EXPECT_EQ(block.keyboard.virtualKey, plat::kVkControl) << "raw input names modifiers generically";
    EXPECT_EQ(block.keyboard.message, plat::kMsgKeyDown);
    std::lock_guard<std::mutex> lock(g_hookLock);
    ASSERT_EQ(g_keyEvents.size(), 1u);
    EXPECT_EQ(g_keyEvents[0].virtualKey, plat::kVkRControl) << "hooks name the side";
    EXPECT_EQ(g_keyEvents[0].flags, plat::kKeyHookExtended);
}

// ---- cursor ----

struct CursorCase {
    const char* name;
    friend void PrintTo(const CursorCase& c, std::ostream* os) { *os << c.name; }
    plat::Point asked;
    // With nullopt the cursor is left unconfined.
    std::optional<plat::Rect> confinement;
    plat::Point placed;
};

class CursorPlacement : public ::testing::TestWithParam<CursorCase> {};

// The left monitor is the primary at 1920×1200, and the right one is 1280×800 starting at x =
// 1920. Right and bottom edges are exclusive, which is why clamped positions end at 1919 and 799.
TEST_P(CursorPlacement, StaysOnAMonitorAndInsideTheConfinement) {
    const CursorCase& c = GetParam();
    // A taller monitor on the left, a shorter one on the right.
    sim::AddMonitor({0, 0, 1920, 1200}, {0, 0, 1920, 1160}, true);
    sim::AddMonitor({1920, 0, 3200, 800}, {1920, 0, 3200, 800});
    if (c.confinement) {
        ASSERT_TRUE(plat::ConfineCursor(&*c.confinement));
    }
    ASSERT_TRUE(plat::SetCursorPosition(c.asked));
    plat::Point p;
    ASSERT_TRUE(plat::CursorPosition(p));
    EXPECT_EQ(p, c.placed);
    ASSERT_TRUE(plat::ConfineCursor(nullptr));
    EXPECT_FALSE(sim::CursorConfinement().has_value());
}

// Traced: (2500, 1000) lies below the right monitor and goes to y 799. (1950, 1100) lies in the
// gap; it is 31 away from the left monitor's edge at (1919, 1100) and 301 away from (1950, 799) on
// the right one, so it goes left. With confinement to the left monitor, (3000, 10) becomes (1919,
// 10).
INSTANTIATE_TEST_SUITE_P(
    Cases, CursorPlacement,
    ::testing::Values(CursorCase{"OnTheSecondMonitor", {2500, 400}, std::nullopt, {2500, 400}},
                      CursorCase{"BelowTheShorterMonitor", {2500, 1000}, std::nullopt, {2500, 799}},
                      CursorCase{"LeftOfEverything", {-300, 500}, std::nullopt, {0, 500}},
                      CursorCase{"GapCornerGoesToTheNearest", {1950, 1100}, std::nullopt, {1919, 1100}},
                      CursorCase{"Confined", {3000, 10}, plat::Rect{0, 0, 1920, 1200}, {1919, 10}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- raw input ----

TEST(RawInput, VendorReportRoundTripsThroughWindowMessage) {
    // This state is shared between the window thread's handler and the test thread. The defaults,
    // Failed and wParam 99, make a handler that never ran fail the checks.
    struct Seen {
        std::mutex m;
        plat::RawReadResult result = plat::RawReadResult::Failed;
        plat::RawInputBlock block;
        std::u16string name;
        std::uintptr_t wParam = 99;
        plat::RawInputHandle handle = 0;
    } seen;
    // The handler runs on PumpedWindow's own thread. It reads the block inside the message because
    // the handle is released once the message has been handled.
    platform_test::PumpedWindow window([&](std::uint32_t msg, std::uintptr_t wp, std::intptr_t lp) -> std::intptr_t {
        if (msg != plat::kMsgInput) return 0;
        std::lock_guard<std::mutex> lock(seen.m);
        seen.wParam = wp;
        seen.handle = lp;
        seen.result = plat::ReadRawInput(lp, 1000, seen.block);
        if (seen.result == plat::RawReadResult::Ok)
            plat::RawInputDeviceName(seen.block.device, 1000, seen.name);
        return 0;
    });
    // The second entry is for vendor page 0xFF18, usage 1. The device below reports that same page
    // and usage, so its reports are routed to this window.
    const plat::RawInputUsage entries[] = {{0x0001, 0x0002, plat::kRawInputSink},
                                           {0xFF18, 0x0001, plat::kRawInputSink}};
    ASSERT_TRUE(plat::RegisterRawInput(entries, 2, window.handle()));
    const std::u16string name = u"\\\\?\\HID#VID_248A&PID_8266&MI_01&Col02#7&1a2b3c&0&0001#{4d1e55b2-f16f-11cf-88cb-001111000030}";
    const plat::RawDeviceHandle device = sim::AddRawInputDevice({plat::RawInputType::Hid, name, 0xFF18, 0x0001});
    const std::vector<std::uint8_t> report = {0x07, 0x01, 0x00, 0x12, 0x00, 0x00, 0x00, 0x13};

    // PostRawHid returns the window it posted to. WaitUntilIdle makes sure the handler has run
    // before the shared state is read.
    ASSERT_EQ(sim::PostRawHid(device, report), window.handle());
    ASSERT_TRUE(sim::WaitUntilIdle(window.handle()));

    std::lock_guard<std::mutex> lock(seen.m);
    ASSERT_EQ(seen.result, plat::RawReadResult::Ok);
    EXPECT_EQ(seen.wParam, plat::kRawInputBackground) << "no window of this process is in front";
    EXPECT_EQ(seen.block.type, plat::RawInputType::Hid);
    EXPECT_EQ(seen.block.device, device);
    EXPECT_EQ(seen.block.hidReportSize, 8u);
    EXPECT_EQ(seen.block.hidReportCount, 1u);
    EXPECT_EQ(seen.block.hidData, report);
    EXPECT_EQ(seen.name, name);
    // The bytes a client receives: header, size and count, then the report.
    const auto& b = seen.block.bytes;
    // Header layout, traced: at offset 0 the type (2, HID), at 4 the total size 32, at 8 the
    // device, at 12 the wParam, at 16 the report size 8, at 20 the count 1. The 8-byte report
    // starts at 24.
    ASSERT_EQ(b.size(), 24u + 8u);
    EXPECT_EQ(At<std::uint32_t>(b, 0), 2u);
    EXPECT_EQ(At<std::uint32_t>(b, 4), 32u);
    EXPECT_EQ(At<std::uint32_t>(b, 8), static_cast<std::uint32_t>(device));
    EXPECT_EQ(At<std::uint32_t>(b, 12), plat::kRawInputBackground);
    EXPECT_EQ(At<std::uint32_t>(b, 16), 8u);
    EXPECT_EQ(At<std::uint32_t>(b, 20), 1u);
    EXPECT_TRUE(std::equal(report.begin(), report.end(), b.begin() + 24));
    // The handle is released once the message has been handled.
    plat::RawInputBlock again;
    // After the handler returned, the same handle no longer reads, and no block is left alive.
    EXPECT_EQ(plat::ReadRawInput(seen.handle, 1000, again), plat::RawReadResult::Failed);
    EXPECT_EQ(sim::LiveRawInputBlocks(), 0u);
}

// A mouse block is 40 bytes. The type is 0 at offset 0 and the size at 4; the button flags sit at
// 20, the button data at 22, lastX at 28, lastY at 32 and the extra information at 36.
TEST(RawInput, MouseBlockBytesFollowTheSystemLayout) {
    const WindowHandle target = RawTarget(0x0001, 0x0002);
    const plat::RawDeviceHandle device = sim::AddRawInputDevice({plat::RawInputType::Mouse, u"\\\\?\\HID#m"});
    plat::RawMouse m;
    m.buttonFlags = plat::kRawHWheel;
    m.buttonData = -120;
    m.lastX = -7;
    m.lastY = 300;
    m.extraInfo = kMarker;
    ASSERT_EQ(sim::PostRawMouse(device, m), target);
    const plat::RawInputBlock block = LastBlock(target);
    EXPECT_EQ(block.mouse, m);
    const auto& b = block.bytes;
    ASSERT_EQ(b.size(), 40u);
    EXPECT_EQ(At<std::uint32_t>(b, 0), 0u);
    EXPECT_EQ(At<std::uint32_t>(b, 4), 40u);
    EXPECT_EQ(At<std::uint16_t>(b, 20), plat::kRawHWheel);
    EXPECT_EQ(At<std::int16_t>(b, 22), -120);
    EXPECT_EQ(At<std::int32_t>(b, 28), -7);
    EXPECT_EQ(At<std::int32_t>(b, 32), 300);
    EXPECT_EQ(At<std::uint32_t>(b, 36), kMarker);
    // A keyboard device's input does not go to the mouse registration.
    const plat::RawDeviceHandle kb = sim::AddRawInputDevice({plat::RawInputType::Keyboard, u"\\\\?\\HID#k"});
    // Nothing is registered for keyboard input, so the post reaches no window and returns 0.
    EXPECT_EQ(sim::PostRawKeyboard(kb, {}), 0u);
}

// The read limit is 1000 bytes and the header 24. A 975-byte report gives 999 bytes and reads; 976
// gives exactly 1000, which already counts as TooLarge.
TEST(RawInput, BlocksOfTheLimitOrMoreAreNotRead) {
    const WindowHandle target = RawTarget(0xFF29, 0x0001);
    const plat::RawDeviceHandle device = sim::AddRawInputDevice({plat::RawInputType::Hid, u"\\\\?\\HID#v", 0xFF29, 1});
    for (std::size_t size : {std::size_t{975}, std::size_t{976}}) {
        ASSERT_EQ(sim::PostRawHid(device, std::vector<std::uint8_t>(size, 0xAA)), target);
        const plat::RawInputHandle h = sim::PostedMessagesTo(target).back().lParam;
        plat::RawInputBlock block;
        EXPECT_EQ(plat::ReadRawInput(h, 1000, block),
                  size + 24 >= 1000 ? plat::RawReadResult::TooLarge : plat::RawReadResult::Ok)
            << size;
    }
}

// Nothing is registered at first, so the post goes to no window.
TEST(RawInput, DeliveryFollowsTheLatestRegistrationAndTheSinkFlag) {
    const plat::RawDeviceHandle device = sim::AddRawInputDevice({plat::RawInputType::Hid, u"\\\\?\\HID#v", 0xFF31, 1});
    const std::vector<std::uint8_t> report = {0, 1, 2};
    EXPECT_EQ(sim::PostRawHid(device, report), 0u) << "nobody registered";

    // Without the sink flag input arrives only while this process is in front.
    const WindowHandle quiet = RawTarget(0xFF31, 1, 0);
    sim::WindowSpec other;
    other.className = u"Other";
    other.processId = 60;
    other.style = plat::kStyleVisible;
    sim::SetForegroundWindow(sim::CreateWindow(other));
    EXPECT_EQ(sim::PostRawHid(device, report), 0u);
    sim::SetForegroundWindow(quiet);
    ASSERT_EQ(sim::PostRawHid(device, report), quiet);
    EXPECT_EQ(sim::PostedMessagesTo(quiet).back().wParam, plat::kRawInputForeground);

    // A later registration of the usage takes it over; removal ends it.
    const WindowHandle later = RawTarget(0xFF31, 1);
    EXPECT_EQ(sim::PostRawHid(device, report), later);
    const plat::RawInputUsage remove{0xFF31, 1, 0x0001};
    plat::RegisterRawInput(&remove, 1, 0);
    EXPECT_EQ(sim::PostRawHid(device, report), 0u);
}

TEST(RawInput, DeviceNameNeedsRoomForItsEndMarkAndALiveDevice) {
    const std::u16string name = u"\\\\?\\HID#VID_1&PID_2";
    const plat::RawDeviceHandle device = sim::AddRawInputDevice({plat::RawInputType::Hid, name, 0xFF18, 1});
    std::u16string out;
    using plat::RawNameResult;
    // The limit must leave room for one extra unit, the end mark: name.size() + 1 succeeds, while
    // name.size() gives TooLong. A removed device and handle 0 are both Unreadable.
    EXPECT_EQ(plat::RawInputDeviceName(device, name.size() + 1, out), RawNameResult::Ok);
    EXPECT_EQ(out, name);
    EXPECT_EQ(plat::RawInputDeviceName(device, name.size(), out), RawNameResult::TooLong);
    sim::RemoveRawInputDevice(device);
    EXPECT_EQ(plat::RawInputDeviceName(device, 1000, out), RawNameResult::Unreadable);
    EXPECT_EQ(plat::RawInputDeviceName(0, 1000, out), RawNameResult::Unreadable) << "injected input has no device";
}

TEST(RawInput, ReachesTheLibrarysMessageWindow) {
    // AM_InitLib reports success with 1. WaitForRegisteredWindow waits up to 5000 for the
    // library's message window to register for raw input.
    AM_SetSimpleMode(3);
    ASSERT_EQ(AM_InitLib(testing_support::RecordEvent, nullptr, 0), 1);
    const WindowHandle window = sim::WaitForRegisteredWindow(5000);
    ASSERT_NE(window, 0u);
    const plat::RawDeviceHandle device =
        sim::AddRawInputDevice({plat::RawInputType::Hid, u"\\\\?\\HID#VID_248A&PID_8266", 0xFF18, 1});
    // The report on page 0xFF18, usage 1 must be routed to the library's window. The dispatched
    // messages then have to include the input message, with no block left alive.
    ASSERT_EQ(sim::PostRawHid(device, {0x07, 0, 0, 0, 0, 0, 0, 0}), window);
    ASSERT_TRUE(sim::WaitUntilIdle(window));
    bool handled = false;
    for (const auto& m : sim::DispatchedMessages(window)) handled = handled || m.message == plat::kMsgInput;
    EXPECT_TRUE(handled);
    EXPECT_EQ(sim::LiveRawInputBlocks(), 0u);
    AM_FreeLib();
}

}  // namespace
