// The mouse handler: wheel functions, slow-down, button transitions with
// re-injection, the move-function hand-off, the active-device event and
// the ids of an unlisted device.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "devicelib/core/inject.h"
#include "devicelib/core/library_state.h"
#include "devicelib/core/mouse_handler.h"
#include "devicelib/core/move_function.h"
#include "devicelib/core/scroll_worker.h"
#include "devicelib/devices/device_list.h"
#include "devicelib/devices/insert.h"
#include "devicelib/devices/trigger_bindings.h"
#include "devicelib/util/text.h"
#include "testing/event_recorder.h"
#include "tests/core/injected_input.h"
#include "tests/core/mouse_fixture.h"

using namespace scrolltest;

namespace {

namespace ts = testing_support;
// Every event the library injects carries this value in extraInfo. The expected events below carry
// it too, and the cases show that raw blocks made with Marked are ignored by the handler.
constexpr std::uint32_t kMarker = 0xB9DB51;

// Key builds a keyboard event carrying the marker. Tap pairs flags 0 and 2, press then release, so
// Tap(0xAF) expects two events.
plat::InputEvent Key(std::uint16_t vk, std::uint32_t flags) {
    plat::KeyInput k;
    k.virtualKey = vk;
    k.flags = flags;
    k.extraInfo = kMarker;
    return plat::InputEvent::Key(k);
}
std::vector<plat::InputEvent> Tap(std::uint16_t vk) { return {Key(vk, 0), Key(vk, 2)}; }
// Mouse builds an expected mouse injection, for example Mouse(0x0080, 1) with flags 0x0080 and
// mouseData 1.
plat::InputEvent Mouse(std::uint32_t flags, std::uint32_t data = 0, int dx = 0, int dy = 0) {
    plat::MouseInput m;
    m.flags = flags;
    m.mouseData = data;
    m.dx = dx;
    m.dy = dy;
    m.extraInfo = kMarker;
    return plat::InputEvent::Mouse(m);
}
// Move uses flag 0x0001, a relative move by dx and dy.
plat::InputEvent Move(int dx, int dy) { return Mouse(0x0001, 0, dx, dy); }

using injected::Describe;
using injected::Same;
using injected::Since;

// Settings defaults to every feature off with a divisor of 8. Each case overrides only the fields
// it names.
struct Settings {
    int wheelMode = 0, reverse = 0, latch = 0;
    int slowdown = 0, divisor = 8;
    std::uint32_t mask = 0;
    bool swapped = false;
};

// Apply also zeroes both slow-down remainders and the scroll accumulator, so each case's numbers
// start from nothing rather than from the case before.
void Apply(const Settings& s) {
    amlib::InputState& in = amlib::Input();
    in.wheelMode = s.wheelMode;
    in.wheelReverse = s.reverse;
    in.wheelLatch = s.latch;
    in.slowdownActive = s.slowdown;
    in.slowdownDivisor = s.divisor;
    in.slowdownRemainderX = 0;
    in.slowdownRemainderY = 0;
    amlib::Triggers().mouseButtonMask = s.mask;
    sim::SetMouseButtonsSwapped(s.swapped);
    amlib::State().scrollAccumulator = 0;
}

// operator+ joins two expected sequences, so Tap(0x21) + Tap(0x22) is four events: press and
// release of each key.
std::vector<plat::InputEvent> operator+(std::vector<plat::InputEvent> a, const std::vector<plat::InputEvent>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// HandlerCase describes one case. The blocks are fed in order, `injected` is everything expected
// since the mark, and latchAfter and stepsAfter are the wheel latch and scroll accumulator
// expected afterwards.
struct HandlerCase {
    const char* what;
    Settings set;
    std::vector<plat::RawMouse> blocks;
    std::vector<plat::InputEvent> injected;
    int latchAfter = 0;
    int stepsAfter = 0;  // the scroll accumulator afterwards
};

std::vector<plat::RawMouse> Times(int n, const plat::RawMouse& m) { return std::vector<plat::RawMouse>(n, m); }

const Settings kSlow8{.slowdown = 1, .divisor = 8};

// Slow-down divides and carries the rest, truncating toward zero. With divisor 8, -17 gives -2
// with rest -1, and 9 gives 1 with rest 1. The next block, -7 - 1 = -8 and 7 + 1 = 8, gives -1 and
// 1 with nothing left. Mode 3 counts each turn away as -1 and each turn toward as +1, so up, up,
// down, zero ends at -1. Mask bits run from left 1 to button 5 as 16.
const HandlerCase kCases[] = {
    {"slow-down 8: eight +1 moves give one +1 move", kSlow8, Times(8, Motion(1, 0)), {Move(1, 0)}},
    {"slow-down 8: seven +1 moves give nothing yet", kSlow8, Times(7, Motion(1, 0)), {}},
    {"slow-down 8: -3 then +3 give nothing", kSlow8, {Motion(-3, 0), Motion(3, 0)}, {}},
    {"slow-down 8: steps truncate toward zero and keep the rest", kSlow8, {Motion(-17, 9), Motion(-7, 7)},
     {Move(-2, 1), Move(-1, 1)}},
    {"slow-down off: motion is left alone", {}, {Motion(16, 16)}, {}},
    {"slow-down skips absolute motion", kSlow8, {[] { auto m = Motion(16, 0); m.flags = 1; return m; }()}, {}},
    {"slow-down divisor 0 counts as 1", {.slowdown = 1, .divisor = 0}, {Motion(3, -2)}, {Move(3, -2)}},
    {"input the library injected is ignored", {.wheelMode = 1, .slowdown = 1, .divisor = 1, .mask = 1},
     {Marked(Wheel(120)), Marked(Buttons(plat::kRawLeftDown)), Marked(Motion(5, 0))}, {}},
    {"mode 1: up taps volume up and sets the latch", {.wheelMode = 1}, {Wheel(120)}, Tap(0xAF), 1},
    {"mode 1: down taps volume down", {.wheelMode = 1}, {Wheel(-120)}, Tap(0xAE), 1},
    {"mode 1: data 0 sends nothing and leaves the latch clear", {.wheelMode = 1}, {Wheel(0)}, {}, 0},
    {"mode 2: page up, then page down", {.wheelMode = 2}, {Wheel(120), Wheel(-120)}, Tap(0x21) + Tap(0x22), 1},
    {"mode 4: three turns down in one hold send back once", {.wheelMode = 4}, Times(3, Wheel(-120)), Tap(0xA6), 1},
    {"mode 4: up sends forward", {.wheelMode = 4}, {Wheel(120)}, Tap(0xA7), 1},
    {"mode 4 reversed: down sends forward", {.wheelMode = 4, .reverse = 1}, {Wheel(-120)}, Tap(0xA7), 1},
    {"mode 4 with the latch set sends nothing", {.wheelMode = 4, .latch = 1}, {Wheel(-120)}, {}, 1},
    {"mode 3: away from the user scrolls left, toward right", {.wheelMode = 3},
     {Wheel(120), Wheel(120), Wheel(-120), Wheel(0)}, {}, 1, -1},
    {"mode 0: the wheel is left alone", {}, {Wheel(120)}, {}, 0},
    {"a bound button that no trigger took is re-injected, press and release", {.mask = 1},
     {Buttons(plat::kRawLeftDown), Buttons(plat::kRawLeftUp)}, {Mouse(0x0002), Mouse(0x0004)}},
    {"mask 0: nothing is re-injected (the click was never swallowed)", {},
     {Buttons(plat::kRawLeftDown), Buttons(plat::kRawLeftUp)}, {}},
    {"a button outside the mask is not re-injected", {.mask = 2}, {Buttons(plat::kRawLeftDown)}, {}},
    {"swapped: a left press is the secondary button and comes back as the left one",
     {.mask = 2, .swapped = true}, {Buttons(plat::kRawLeftDown)}, {Mouse(0x0002)}},
    {"swapped: a left press is not the primary button", {.mask = 1, .swapped = true},
     {Buttons(plat::kRawLeftDown)}, {}},
    {"middle button is bit 4", {.mask = 4}, {Buttons(plat::kRawMiddleDown)}, {Mouse(0x0020)}},
    {"button 4 is bit 8 and comes back as the first extra button", {.mask = 8},
     {Buttons(plat::kRawButton4Down), Buttons(plat::kRawButton4Up)}, {Mouse(0x0080, 1), Mouse(0x0100, 1)}},
    {"button 5 is bit 16", {.mask = 16}, {Buttons(plat::kRawButton5Down)}, {Mouse(0x0080, 2)}},
    {"several transitions in one block: the last one handled comes back", {.mask = 0x1F},
     {Buttons(plat::kRawLeftDown | plat::kRawButton4Down | plat::kRawButton5Up)}, {Mouse(0x0080, 1)}},
    {"the last transition decides even when another one is bound", {.mask = 1},
     {Buttons(plat::kRawLeftDown | plat::kRawRightUp)}, {}},
};

// All cases run in order on one device. Apply resets the state before each case, and Mark with
// Since limits the comparison to what that case alone injected.
void ExpectEachCase(plat::RawDeviceHandle device) {
    for (const HandlerCase& c : kCases) {
        SCOPED_TRACE(c.what);
        Apply(c.set);
        const std::size_t before = injected::Mark();
        for (const plat::RawMouse& m : c.blocks) amlib::HandleRawMouse(MouseBlock(device, m));
        const auto injected = Since(before);
        EXPECT_TRUE(Same(injected, c.injected)) << "injected:\n" << Describe(injected) << "expected:\n"
                                                << Describe(c.injected);
        EXPECT_EQ(amlib::Input().wheelLatch.load(), c.latchAfter);
        EXPECT_EQ(amlib::State().scrollAccumulator.load(), c.stepsAfter);
    }
}

TEST(MouseHandler, EachCaseInjectsWhatItShould) {
    const TestMouse mouse = AddMouse(0x21, false);
    ExpectEachCase(mouse.raw);
}

// Input that another program injects (remote desktop, on-screen keyboards,
// macro tools) comes with no device handle, so its name cannot be read. The
// hook has already swallowed a bound click, and slow-down or a wheel mode
// the motion or the wheel: the handler must still do every step with it.
TEST(MouseHandler, InputWithoutADeviceGoesThroughEveryStep) {
    // Handle 0 is no device and 0x7777 is a stale one; both must go through every case. The final
    // check shows that neither left a device handle open.
    vdev::Bus();
    ExpectEachCase(0);
    ExpectEachCase(0x7777);  // a handle the system no longer knows
    EXPECT_EQ(vdev::Bus().OpenHandles(), 0);
}

// g_moves collects each (dx, dy) pair handed to the move function.
std::vector<std::pair<int, int>> g_moves;
void RecordMove(int dx, int dy) { g_moves.push_back({dx, dy}); }

TEST(MouseHandler, MotionGoesToTheMoveFunctionOnlyWhileItIsOn) {
    const TestMouse mouse = AddMouse(0x22, false);
    // Only the second block counts. The first comes before the move function is on, the button
    // block has no motion, and the marked block is the library's own. The hook is reset to nullptr
    // at the end so later tests do not call RecordMove.
    amlib::SetMoveFunctionStep(RecordMove);
    amlib::HandleRawMouse(MouseBlock(mouse.raw, Motion(4, -2)));
    amlib::Input().moveFunction = 1;
    amlib::HandleRawMouse(MouseBlock(mouse.raw, Motion(3, -1)));
    amlib::HandleRawMouse(MouseBlock(mouse.raw, Buttons(plat::kRawLeftDown)));  // no motion
    amlib::HandleRawMouse(MouseBlock(mouse.raw, Marked(Motion(9, 9))));
    EXPECT_EQ(g_moves, (std::vector<std::pair<int, int>>{{3, -1}}));
    amlib::SetMoveFunctionStep(nullptr);
}

TEST(MouseHandler, BlocksOfADeviceWhoseNameDoesNotFitAreDropped) {
    amlib::Input().wheelMode = 1;
    const plat::RawDeviceHandle longName =
        sim::AddRawInputDevice({plat::RawInputType::Mouse, u"\\\\?\\HID#" + std::u16string(994, u'x'), 0, 0});
    const std::size_t before = injected::Mark();
    amlib::HandleRawMouse(MouseBlock(longName, Wheel(120)));  // 1000 characters do not fit with the end mark
    EXPECT_TRUE(Since(before).empty());
    EXPECT_EQ(amlib::Input().wheelLatch.load(), 0);
}

// The whole road on the simulated desktop: another program clicks a bound
// button; the hook swallows the click, raw input brings it with no device,
// and the handler gives it back, marked as the library's.
TEST(MouseHandler, AClickAnotherProgramInjectsStillClicks) {
    vdev::Bus();
    // Mode 3 starts the window thread that receives raw input. Mask 1 then binds the left button,
    // so the hook swallows it.
    AM_SetSimpleMode(3);
    ASSERT_EQ(AM_InitLib(nullptr, nullptr, 0), 1);
    const plat::WindowHandle window = sim::WaitForRegisteredWindow(5000);
    ASSERT_NE(window, 0u);
    amlib::Triggers().mouseButtonMask = 1;
    const std::size_t before = injected::Mark();
    plat::MouseInput click;
    click.flags = plat::kMouseEventLeftDown;
    // OtherProgramMouse returns false when the hook swallowed the event.
    EXPECT_FALSE(sim::OtherProgramMouse(click)) << "the hook swallows a bound button";
    click.flags = plat::kMouseEventLeftUp;
    EXPECT_FALSE(sim::OtherProgramMouse(click));
    // The check waits until the window has handled the raw input before reading the injections.
    ASSERT_TRUE(sim::WaitUntilIdle(window));
    EXPECT_TRUE(Same(Since(before), {Mouse(0x0002), Mouse(0x0004)})) << Describe(Since(before));
    AM_FreeLib();
}

TEST(MouseHandler, TheKeyboardSideSwitchesSlowDownAndTheMouseSideMoves) {
    const TestMouse mouse = AddMouse(0x23, false);
    // The remainder of 3 is left on purpose. Without the reset on switching on, 3 + 1 would reach
    // the factor of 4 on the first move.
    AM_SetSlowdoenModifier(amlib::kModLeftShift, 4);
    amlib::Input().slowdownRemainderX = 3;  // left from an earlier slow-down
    const std::size_t before = injected::Mark();
    const auto moveRight = [&](int times) {
        for (int i = 0; i < times; ++i) amlib::HandleRawMouse(MouseBlock(mouse.raw, Motion(1, 0)));
    };

    // With false, right Shift is compared unfolded against left Shift and does not match.
    // Slow-down stays off, and the handler leaves plain motion alone.
    amlib::SwitchSlowdown(amlib::kModRightShift, false);  // the raw keyboard compares unfolded: no match
    moveRight(4);
    EXPECT_TRUE(Since(before).empty());

    // Folded, the right Shift matches and slow-down starts with a zero remainder. Three +1 moves
    // stay below 4, and the fourth gives Move(1, 0).
    amlib::SwitchSlowdown(amlib::kModRightShift, true);  // the hook folds: right Shift counts as Shift
    moveRight(3);
    EXPECT_TRUE(Since(before).empty()) << "the old remainder was cleared on switching on";
    moveRight(1);
    EXPECT_TRUE(Same(Since(before), {Move(1, 0)}));

    // Switched off again, eight moves inject nothing, so the count stays at the one move from
    // before.
    amlib::SwitchSlowdown(0, true);  // Shift released
    moveRight(8);
    EXPECT_EQ(Since(before).size(), 1u);
}

TEST(Injection, WheelAndButtonsCarryTheMarker) {
    const std::size_t before = injected::Mark();
    // A wheel step is 120 units, so -2 becomes mouseData -240 and 3 becomes 360. Bits 8 and 16
    // become one extra-button event with data 3. Bits 1 and 4 released become one event with both
    // release flags ORed together, and mask 0 injects nothing.
    amlib::InjectWheel(-2);
    amlib::InjectWheel(3);
    amlib::ReinjectButtons(8 | 16, true);
    amlib::ReinjectButtons(1 | 4, false);
    amlib::ReinjectButtons(0, true);  // nothing
    const auto injected = Since(before);
    EXPECT_TRUE(Same(injected, {Mouse(0x0800, static_cast<std::uint32_t>(-240)), Mouse(0x0800, 360),
                                Mouse(0x0080, 3), Mouse(0x0004 | 0x0040)}))
        << Describe(injected);
}

// PairingOp does nothing and returns 1; only its presence in the record matters.
int AMLIB_CALL PairingOp(AM_HANDLE, unsigned char, int) { return 1; }

// Lists a receiver-style record with the mouse's path and, optionally, a pairing operation.
std::uint32_t ListRecord(const TestMouse& m, bool canPair) {
    // The record is zeroed first, so every field left unset is 0. InsertDevice returns the new id,
    // and the test treats 0 as failure.
    AM_ITEM_DEF rec;
    std::memset(&rec, 0, sizeof rec);
    rec.type = 3;
    rec.vendorId = m.device.vendorId;
    rec.productId = m.device.productId;
    amlib::CopyToField(rec.path, m.path);
    if (canPair) rec.ops.pairing = PairingOp;
    return amlib::InsertDevice(rec);
}

TEST(MouseHandler, ActiveDeviceEventForAListedDeviceThatCanPair) {
    vdev::Bus();
    AM_SetSimpleMode(0);
    ASSERT_EQ(AM_InitLib(ts::RecordEvent, nullptr, 0), 1);
    const TestMouse pairing = AddMouse(0x31, false), plain = AddMouse(0x32, false), unlisted = AddMouse(0x33, false);
    const std::uint32_t id = ListRecord(pairing, true);
    ASSERT_NE(id, 0u);
    ASSERT_NE(ListRecord(plain, false), 0u);

    // This block comes before the notify switch and so raises nothing. After it, the listed device
    // that can pair raises one event, the plain and unlisted devices raise none, and the marked
    // block is ignored. The event's count field carries the device id.
    amlib::HandleRawMouse(MouseBlock(pairing.raw, Motion(1, 0)));  // notify still off
    AM_SetActiveNotify(1);
    for (const TestMouse* m : {&pairing, &plain, &unlisted}) amlib::HandleRawMouse(MouseBlock(m->raw, Motion(1, 0)));
    amlib::HandleRawMouse(MouseBlock(pairing.raw, Marked(Motion(1, 0))));
    const auto events = ts::EventsOfKind(AM_EVENT_ACTIVE_DEVICE);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(static_cast<std::uint32_t>(events[0].count), id);
}

TEST(MouseHandler, AnUnlistedDevicesIdsAreReadFromTheDeviceOnlyWhenAButtonChanges) {
    vdev::Bus();
    AM_SetSimpleMode(0);
    ASSERT_EQ(AM_InitLib(nullptr, nullptr, 0), 1);
    const TestMouse unlisted = AddMouse(0x41, false), listed = AddMouse(0x42, true);
    // Each detector of the identification chain opened the listed mouse once.
    const int identificationOpens = vdev::Bus().OpensOf(listed.path);
    for (const TestMouse* m : {&unlisted, &listed}) {
        // Motion alone opens nothing. The button change opens the unlisted mouse once to read its
        // ids, and the listed mouse is never opened again.
        amlib::HandleRawMouse(MouseBlock(m->raw, Motion(2, 2)));
        amlib::HandleRawMouse(MouseBlock(m->raw, Buttons(plat::kRawRightDown)));
    }
    EXPECT_EQ(vdev::Bus().OpensOf(unlisted.path), 1);
    EXPECT_EQ(vdev::Bus().OpensOf(listed.path), identificationOpens);  // the identification's opens only
    EXPECT_EQ(vdev::Bus().OpenHandles(), 0);

    // A device that cannot be opened still reaches the matcher (with ids 0) and nothing breaks.
    vdev::Bus().FaultsOf(unlisted.path)->failOpens = 5;
    amlib::Triggers().mouseButtonMask = 2;
    const std::size_t before = injected::Mark();
    amlib::HandleRawMouse(MouseBlock(unlisted.raw, Buttons(plat::kRawRightUp)));
    EXPECT_TRUE(Same(Since(before), {Mouse(0x0010)}));
}

}  // namespace
