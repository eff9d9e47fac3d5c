// The trigger table and the matcher: registration and removal with the
// side-button swap, the combined mouse-button mask, first match, press and
// release, the client's trigger event, the chord toggle, and the
// reprogramming of a listed device of the model.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>
#include <tuple>
#include <utility>
#include <mutex>

#include "devicelib/core/mouse_handler.h"
#include "devicelib/devices/identification.h"
#include "devicelib/devices/insert.h"
#include "devicelib/devices/trigger_bindings.h"
#include "testing/event_recorder.h"
#include "testing/virtual/family_ait.h"
#include "tests/core/mouse_fixture.h"
#include "tests/core/report_fixture.h"
#include "tests/devices/device_fixture.h"
#include "tests/devices/test_identification_fixture.h"
#include "tests/presenter/trigger_fixture.h"

using namespace triggertest;

namespace {

// Action codes used below. Keys types the binding's data, chord alternates between its two data
// blocks, and report hands the input to the client's callback.
constexpr std::uint8_t kActionKeys = 2;
constexpr std::uint8_t kActionChord = 21;
constexpr std::uint8_t kActionReport = 0xFF;

// Builds the virtual bus, leaves simple mode and starts the library with the test client's
// callback. A failed ASSERT returns from this helper only.
void Start() {
    vdev::Bus();
    AM_SetSimpleMode(0);
    ASSERT_EQ(AM_InitLib(Client, nullptr, 0), 1);
}

// Copies the bindings while holding the table's lock, so a concurrent change can't tear the
// snapshot.
std::vector<AM_TRIGGER_DEF> Table() {
    std::lock_guard<std::mutex> lock(amlib::Triggers().lock);
    return amlib::Triggers().bindings;
}
// The combined mouse-button mask over all bindings, kept as an atomic.
std::uint32_t MouseMask() { return amlib::Triggers().mouseButtonMask.load(); }

// A binding whose action types one key: which binding ran shows in the log.
AM_TRIGGER_DEF Typing(std::uint32_t buttonMask, std::uint8_t vk) {
    // The press data presses vk and the release data lets it go, so the log shows which binding
    // ran and whether as a press or a release.
    AM_TRIGGER_DEF b = Binding(buttonMask, 0, kActionKeys);
    SetData(b.pressData, {1, vk});
    SetData(b.releaseData, {0, vk});
    return b;
}

TEST(TriggerTable, TheSameIdentityTwiceKeepsOneEntryWithTheNewActionAndData) {
    Start();
    AM_TRIGGER_DEF first = Typing(0x01, 'A');
    // Fields outside the identity are set differently on each registration, to show which
    // registration's values survive.
    first.swapSideButtons = 0;
    first.deviceFlags = 0x11;
    first.reserved30[0] = 7;
    first.actionExtra[0] = 3;
    ASSERT_EQ(AM_SetTriggerEvent(first), 1);
    AM_TRIGGER_DEF second = Typing(0x01, 'B');
    second.triggerId = 9;
    second.deviceFlags = 0x22;
    second.reserved30[0] = 8;
    second.actionExtra[0] = 4;
    ASSERT_EQ(AM_SetTriggerEvent(second), 1);
    const auto table = Table();
    ASSERT_EQ(table.size(), 1u);
    // The trigger id, the action, its data and actionExtra come from the second registration.
    EXPECT_EQ(table[0].triggerId, 9);
    EXPECT_EQ(table[0].pressData[1], 'B');
    EXPECT_EQ(table[0].actionExtra[0], 4);
    EXPECT_EQ(table[0].deviceFlags, 0x11) << "the bytes before the action stay";
    EXPECT_EQ(table[0].reserved30[0], 7);

    // Any other identity field, the mouse mask included, makes a new entry.
    AM_TRIGGER_DEF other = second;
    // A different mouse mask makes a new entry, and so does a different release key: three entries
    // in all.
    other.mouseButtonMask = 4;
    AM_SetTriggerEvent(other);
    other.releaseKey = 0x30;
    AM_SetTriggerEvent(other);
    EXPECT_EQ(Table().size(), 3u);
}

// One case: the mask registered, the side-button swap flag, and the mask the table should store.
struct SwapCase {
    const char* what;
    std::uint32_t registered;
    std::uint8_t swap;
    std::uint32_t stored;
};
// Masks 8 and 16 are exchanged only when alone and only with the flag set.
const SwapCase kSwapCases[] = {
    {"8 with the swap flag is 16", 8, 1, 16},
    {"16 with the swap flag is 8", 16, 1, 8},
    {"8 and 16 together stay", 24, 1, 24},
    {"other masks stay", 4, 1, 4},
    {"without the flag 8 stays", 8, 0, 8},
};

TEST(TriggerTable, SideButtonSwapForStoreMatchAndRemoval) {
    Start();
    for (const SwapCase& c : kSwapCases) {
        SCOPED_TRACE(c.what);
        AM_TRIGGER_DEF b = Typing(c.registered, 'S');
        b.swapSideButtons = c.swap;
        AM_SetTriggerEvent(b);
        ASSERT_EQ(Table().size(), 1u);
        EXPECT_EQ(Table()[0].buttonMask, c.stored);
        // Input carrying the stored mask fires the binding as a press of S.
        EXPECT_TRUE(Same(InjectedBy([&] { EXPECT_EQ(amlib::MatchTrigger(DeviceButtons(c.stored, c.stored)), 1); }),
                         {Key('S', true)}));
        if (c.stored != c.registered) {
            // Once swapped, the registered mask itself no longer matches.
            EXPECT_EQ(amlib::MatchTrigger(DeviceButtons(c.registered, c.registered)), 0);
        }
        // Removing with the same definition applies the same swap, so the entry is found and the
        // table is left empty for the next case.
        AM_RemoveModelTriggerEvent(b);
        EXPECT_TRUE(Table().empty());
    }
}

TEST(TriggerTable, RemovalIgnoresTheMouseMaskAndTakesEveryEntryOfTheIdentity) {
    Start();
    AM_TRIGGER_DEF a = Binding(0x02, 0x01, kActionKeys, 1);
    AM_TRIGGER_DEF b = Binding(0x02, 0x04, kActionKeys, 2);  // same identity but the mouse mask
    AM_TRIGGER_DEF c = Binding(0x01, 0x08, kActionKeys, 3);
    for (const auto& x : {a, b, c}) AM_SetTriggerEvent(x);
    // 0x01 | 0x04 | 0x08 = 0x0D.
    EXPECT_EQ(MouseMask(), 0x0Du);
    AM_TRIGGER_DEF removal = a;
    // The removal's own mouse mask, 0x10, is ignored: both a and b go, c stays, and the mask is
    // recomputed to 0x08.
    removal.mouseButtonMask = 0x10;
    AM_RemoveModelTriggerEvent(removal);
    const auto table = Table();
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table[0].triggerId, 3);
    EXPECT_EQ(MouseMask(), 0x08u);
}

TEST(TriggerTable, ClearAllZeroesTheMouseMaskButTheBindingsKeepMatching) {
    Start();
    AM_SetTriggerEvent(Typing(0x01, 'C'));
    AM_TRIGGER_DEF mouse = Binding(0, 0x02, kActionKeys, 2);
    SetData(mouse.pressData, {1, 'M'});
    AM_SetTriggerEvent(mouse);
    EXPECT_EQ(MouseMask(), 0x02u);
    AM_ClearAllTriggerEvent();
    // Clearing zeroes only the mouse mask. Both bindings stay, and calling the matcher directly
    // still fires them.
    EXPECT_EQ(MouseMask(), 0u);
    EXPECT_EQ(Table().size(), 2u);
    EXPECT_TRUE(Same(InjectedBy([] { EXPECT_EQ(amlib::MatchTrigger(DeviceButtons(1, 1)), 1); }), {Key('C', true)}));
    EXPECT_TRUE(Same(InjectedBy([] { EXPECT_EQ(amlib::MatchTrigger(MouseButtons(2, 2)), 1); }), {Key('M', true)}));
}

// ---- the matcher ----

struct MatchCase {
    const char* what;
    // DeviceButtons takes the buttons now down and the buttons that changed. MouseButtons and Keys
    // are built the same way.
    amlib::TriggerInput input;
    int result;
    std::vector<plat::InputEvent> injected;
};

TEST(TriggerMatch, WhatFiresAndHow) {
    Start();
    AM_SetTriggerEvent(Typing(0x01, 'A'));          // device button 1
    // B is registered after A, so the first match on button 1 is always A.
    AM_SetTriggerEvent(Typing(0x03, 'B'));          // shares button 1: never reached for it
    AM_TRIGGER_DEF releaseOnly = Typing(0, 'R');     // release key 0x40 only
    releaseOnly.releaseKey = 0x40;
    AM_SetTriggerEvent(releaseOnly);
    AM_TRIGGER_DEF pressKey = Typing(0, 'P');
    pressKey.pressKey = 0x41;
    pressKey.releaseKey = 0x41;
    AM_SetTriggerEvent(pressKey);
    AM_TRIGGER_DEF mouse = Binding(0, 0x08, kActionKeys, 5);
    SetData(mouse.pressData, {1, 'X'});
    SetData(mouse.releaseData, {0, 'X'});
    AM_SetTriggerEvent(mouse);

    // Identical to a firing input except for the product id, and then the model code, neither of
    // which matches the bindings.
    amlib::TriggerInput otherModel = DeviceButtons(1, 1);
    otherModel.productId = kPid + 1;
    amlib::TriggerInput otherCode = DeviceButtons(1, 1);
    otherCode.code3 = kCode3 + 1;
    const MatchCase cases[] = {
        {"button 1 down: the first binding, as a press", DeviceButtons(1, 1), 1, {Key('A', true)}},
        {"button 1 up: the first binding, as a release", DeviceButtons(0, 1), 1, {Key('A', false)}},
        {"button 2 down: the second binding", DeviceButtons(2, 2), 1, {Key('B', true)}},
        {"button 2 held while 1 goes up: the first fires as a release", DeviceButtons(2, 1), 1, {Key('A', false)}},
        {"no changed bit of any binding", DeviceButtons(4, 4), 0, {}},
        {"another product", otherModel, 0, {}},
        {"another model code", otherCode, 0, {}},
        {"release key only: its release fires with pressed 0", Keys(0, 0x40), 1, {Key('R', false)}},
        {"release key only: a press of that key does nothing", Keys(0x40, 0), 0, {}},
        {"press key: fires as a press", Keys(0x41, 0), 1, {Key('P', true)}},
        {"press key's release fires as a release", Keys(0, 0x41), 1, {Key('P', false)}},
        {"mouse button 8 down", MouseButtons(8, 8), 1, {Key('X', true)}},
        {"mouse button 8 up", MouseButtons(0, 8), 1, {Key('X', false)}},
    };
    for (const MatchCase& c : cases) {
        SCOPED_TRACE(c.what);
        // -1 differs from both expected results, so an unchanged value would stand out.
        int result = -1;
        const auto injected = InjectedBy([&] { result = amlib::MatchTrigger(c.input); });
        EXPECT_EQ(result, c.result);
        EXPECT_TRUE(Same(injected, c.injected)) << Describe(injected);
    }
}

TEST(TriggerMatch, NothingIsConsumedOrRunWithoutAClientCallback) {
    vdev::Bus();
    AM_SetSimpleMode(0);
    // With no client callback, the matcher returns 0 and injects nothing, even for a registered
    // binding.
    ASSERT_EQ(AM_InitLib(nullptr, nullptr, 0), 1);
    AM_SetTriggerEvent(Typing(0x01, 'A'));
    EXPECT_TRUE(InjectedBy([] { EXPECT_EQ(amlib::MatchTrigger(DeviceButtons(1, 1)), 0); }).empty());
}

TEST(TriggerMatch, ReportActionAsksTheClientWhetherItHandledTheInput) {
    Start();
    AM_SetTriggerEvent(Binding(0x01, 0, kActionReport, 77));
    AM_TRIGGER_DEF consume = Binding(0x02, 0, 0, 78);  // action 0: consumed, no event
    AM_SetTriggerEvent(consume);
    // gHandled is what the test client reports back. It makes the matcher return 1 when set and 0
    // when left at 0.
    gHandled = 1;
    EXPECT_EQ(amlib::MatchTrigger(DeviceButtons(1, 1)), 1);
    gHandled = 0;
    EXPECT_EQ(amlib::MatchTrigger(DeviceButtons(0, 1)), 0);
    // The consume binding returns 1 but never reaches the callback, so Seen holds only the report
    // binding's press and release.
    EXPECT_EQ(amlib::MatchTrigger(DeviceButtons(2, 2)), 1);
    EXPECT_EQ(Seen(), (std::vector<TriggerSeen>{{77, 1}, {77, 0}}));
}

// A report binding on a mouse button whose client leaves `handled` at 0: the
// button was swallowed by the hook, so the mouse handler clicks it again.
TEST(TriggerMatch, UnhandledMouseButtonIsReinjected) {
    Start();
    const scrolltest::TestMouse mouse = scrolltest::AddMouse(0x51, true);
    const AM_ITEM_DEF rec = AM_GetDeviceInfoByPath(reinterpret_cast<const am_wchar*>(mouse.path.c_str()));
    ASSERT_NE(rec.uniqueId, 0u);
    // Binds the right mouse button (0x02) of this mouse's model to a report action.
    AM_TRIGGER_DEF b = Binding(0, 0x02, kActionReport, 12);
    b.code3 = rec.code3;
    b.code2 = rec.code2;
    b.code1 = rec.code1;
    b.vendorId = rec.vendorId;
    b.productId = rec.productId;
    AM_SetTriggerEvent(b);
    ASSERT_EQ(MouseMask(), 0x02u);
    const auto run = [&](std::uint16_t flags) {
        return InjectedBy([&] { amlib::HandleRawMouse(scrolltest::MouseBlock(mouse.raw, scrolltest::Buttons(flags))); });
    };
    gHandled = 0;
    // Unhandled, the swallowed button is replayed: 0x0008 is a right-button down and 0x0010 a
    // right-button up.
    EXPECT_TRUE(Same(run(plat::kRawRightDown), {Mouse(0x0008)}));
    EXPECT_TRUE(Same(run(plat::kRawRightUp), {Mouse(0x0010)}));
    gHandled = 1;
    // Handled, nothing is replayed.
    EXPECT_TRUE(run(plat::kRawRightDown).empty());
    EXPECT_EQ(Seen(), (std::vector<TriggerSeen>{{12, 1}, {12, 0}, {12, 1}}));
}

TEST(TriggerMatch, ChordBindingAlternatesReleaseDataAndPressData) {
    Start();
    AM_TRIGGER_DEF b = Binding(0x01, 0, kActionChord);
    SetData(b.pressData, {0, 0x11, 'P'});    // Ctrl+P
    SetData(b.releaseData, {0, 0x12, 'R'});  // Alt+R
    AM_SetTriggerEvent(b);
    // One click is a press and then a release of button 1. Each click sends one whole chord,
    // modifier first and released last.
    const auto click = [] {
        return InjectedBy([] {
            amlib::MatchTrigger(DeviceButtons(1, 1));
            amlib::MatchTrigger(DeviceButtons(0, 1));
        });
    };
    const std::vector<plat::InputEvent> altR = {Key(0x12, true), Key('R', true), Key('R', false), Key(0x12, false)};
    const std::vector<plat::InputEvent> ctrlP = {Key(0x11, true), Key('P', true), Key('P', false), Key(0x11, false)};
    // The first click sends the release data, Alt+R. The clicks then alternate.
    EXPECT_TRUE(Same(click(), altR));
    EXPECT_TRUE(Same(click(), ctrlP));
    EXPECT_TRUE(Same(click(), altR));
}

// The client may change the bindings from its trigger callback: the matcher
// holds no lock by then. (Holding it deadlocked here.)
TEST(TriggerMatch, ClientMayChangeTheBindingsFromItsCallback) {
    Start();
    AM_SetTriggerEvent(Binding(0x01, 0, kActionReport, 1));
    gInsideCallback = [] {
        AM_SetTriggerEvent(Binding(0x04, 0, kActionReport, 2));
        AM_RemoveModelTriggerEvent(Binding(0x01, 0, kActionReport, 1));
    };
    // Runs the matcher on another thread so a deadlock shows up as a timeout instead of a hung
    // test.
    auto done = std::async(std::launch::async, [] { return amlib::MatchTrigger(DeviceButtons(1, 1)); });
    if (done.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << "the matcher did not come back: a lock is held around the callback";
        // Exits the process at once: the stuck thread can't be joined, and the future's destructor
        // would wait for it forever.
        std::_Exit(1);
    }
    EXPECT_EQ(done.get(), 1);
    gInsideCallback = nullptr;
    const auto table = Table();
    ASSERT_EQ(table.size(), 1u);
    // The callback's changes took effect: binding 2 was added and binding 1 removed.
    EXPECT_EQ(table[0].triggerId, 2);
}

// ---- reprogramming ----

struct AitDevice {
    std::shared_ptr<vdev::AitReceiver> twin;
    AM_ITEM_DEF rec{};
};
// Places a virtual receiver of model 0x11 under vendor 0x1a2b and product 0x0100, identifies it,
// and returns its listed record.
AitDevice PlaceAit(int n) {
    vdev::AitReceiver::Identity ident;
    ident.model = 0x11;
    ident.irModel = 0x12;
    AitDevice d;
    d.twin = std::make_shared<vdev::AitReceiver>(ident);
    const idtest::Placed p = idtest::Place(d.twin, 0x1a2b, 0x0100, idtest::Instance(n));
    EXPECT_TRUE(amlib::IdentifyPath(p.path));
    d.rec = AM_GetDeviceInfoByPath(reinterpret_cast<const am_wchar*>(p.path.c_str()));
    EXPECT_NE(d.rec.uniqueId, 0u);
    return d;
}
// Copies the model fields of a listed device into a binding, so the binding targets that device's
// model.
AM_TRIGGER_DEF ForModelOf(AM_TRIGGER_DEF b, const AM_ITEM_DEF& rec) {
    b.code3 = rec.code3;
    b.code2 = rec.code2;
    b.code1 = rec.code1;
    b.vendorId = rec.vendorId;
    b.productId = rec.productId;
    return b;
}
using Bytes = std::vector<std::uint8_t>;
// The state command's value byte and the button mask's bytes, in the order taken.
// `from` skips commands already looked at.
std::vector<Bytes> MaskAndStateCommands(const vdev::AitReceiver& twin, std::size_t& from) {
    std::vector<Bytes> out;
    const auto taken = twin.Taken();
    for (std::size_t i = from; i < taken.size(); ++i) {
        const auto& c = taken[i];
        // Command 0x02 carries the mask in bytes 1 to 3, and command 0x06 its value in byte 2.
        if (c[0] == 0x02) out.push_back({0x02, c[1], c[2], c[3]});
        if (c[0] == 0x06) out.push_back({0x06, c[2]});
    }
    // Moves `from` past everything read, so the next call returns only the new commands.
    from = taken.size();
    return out;
}

TEST(TriggerReprogram, RegistrationAndRemovalReprogramTheListedDevicesOfTheModel) {
    Start();
    AitDevice ait = PlaceAit(1);
    // A device of another model (another product id) is left alone.
    vdev::AitReceiver::Identity otherIdent;
    otherIdent.irModel = 0x12;
    auto other = std::make_shared<vdev::AitReceiver>(otherIdent);
    const idtest::Placed otherPlaced = idtest::Place(other, 0x1a2b, 0x0101, idtest::Instance(2));
    ASSERT_TRUE(amlib::IdentifyPath(otherPlaced.path));
    const std::size_t otherTook = other->Taken().size();
    std::size_t seen = ait.twin->Taken().size();

    AM_SetTriggerEvent(ForModelOf(Binding(0x01, 0, kActionKeys), ait.rec));
    // The first binding pushes mask 0x01. The device flags are still 0, and no state command
    // follows.
    EXPECT_EQ(MaskAndStateCommands(*ait.twin, seen), (std::vector<Bytes>{{0x02, 0x01, 0, 0}}));

    AM_SetTriggerEvent(ForModelOf(Binding(0x04, 0, kActionKeys, 2), ait.rec));
    AM_TRIGGER_DEF flagKey = ForModelOf(Binding(0, 0, kActionKeys, 3), ait.rec);
    flagKey.pressKey = 0xFA;  // sets device flag 4 while its action is not "report"
    AM_SetTriggerEvent(flagKey);
    // Mask 0x01 | 0x04 = 0x05 is pushed again for each registration, and the flag key adds state
    // 0x04.
    EXPECT_EQ(MaskAndStateCommands(*ait.twin, seen), (std::vector<Bytes>{{0x02, 0x05, 0, 0},
                                                                      {0x02, 0x05, 0, 0},
                                                                      {0x06, 0x04}}));
    flagKey.action = kActionReport;
    AM_SetTriggerEvent(flagKey);
    // As a report binding, the flag key no longer sets flag 4, so the state drops to 0.
    EXPECT_EQ(MaskAndStateCommands(*ait.twin, seen), (std::vector<Bytes>{{0x02, 0x05, 0, 0}, {0x06, 0x00}}));

    // Removal clears the device, then pushes what the model's other bindings still need.
    AM_RemoveModelTriggerEvent(ForModelOf(Binding(0x04, 0, 0), ait.rec));
    EXPECT_EQ(MaskAndStateCommands(*ait.twin, seen), (std::vector<Bytes>{{0x02, 0x00, 0, 0},
                                                                      {0x06, 0x00},
                                                                      {0x02, 0x01, 0, 0},
                                                                      {0x06, 0x00}}));
    // The device of the other product received no commands.
    EXPECT_EQ(other->Taken().size(), otherTook);
}

// Calls of the device operations below: (unique id, value, model code or -1 for the state).
using OpCall = std::tuple<unsigned, unsigned, int>;
std::mutex g_opLock;
// Every call from the recording operations, in order, guarded by g_opLock.
std::vector<OpCall> g_ops;

// Each operation looks its device up by unique id, as the family operations
// do: a reprogramming that held the device list lock around it would hang here.
int AMLIB_CALL RecordMask(unsigned int id, unsigned int mask, int, unsigned int, int model) {
    // Looks the device up again from inside the operation. If the caller held the device list
    // lock, this lookup would block.
    EXPECT_EQ(AM_GetDeviceInfoByUinqueID(id).uniqueId, id);
    std::lock_guard<std::mutex> lock(g_opLock);
    g_ops.emplace_back(id, mask, model);
    return 1;
}
int AMLIB_CALL RecordState(unsigned int id, unsigned int state) {
    EXPECT_EQ(AM_GetDeviceInfoByUinqueID(id).uniqueId, id);
    std::lock_guard<std::mutex> lock(g_opLock);
    g_ops.emplace_back(id, state, -1);
    return 1;
}
// The same, taking the time a device takes to answer: a reprogramming that
// overtakes another one shows up.
int AMLIB_CALL RecordMaskSlowly(unsigned int id, unsigned int mask, int b, unsigned int c, int model) {
    // One millisecond per call widens the window in which two reprogrammings can interleave.
    plat::SleepMs(1);
    return RecordMask(id, mask, b, c, model);
}
std::vector<OpCall> TakeOps() {
    std::lock_guard<std::mutex> lock(g_opLock);
    // Hands back the calls so far and leaves the log empty.
    return std::exchange(g_ops, {});
}

TEST(TriggerReprogram, InUseSlotsOfTheModelCodeGetTheMaskToo) {
    Start();
    AM_ITEM_DEF rec = devtest::FamilyRecord(14, vdev::HidPath(0x1a2b, 0x0040, u"7&rrrr", 2));
    rec.vendorId = 0x1a2b;
    rec.productId = 0x0040;
    rec.code3 = 0x10;
    // Slots 1 and 5 carry model code 0x10, the same as the device.
    devtest::UseSlot(rec, 1, 0x10);
    devtest::UseSlot(rec, 3, 0x23);  // another model code
    devtest::UseSlot(rec, 5, 0x10);
    rec.slots[2].bytes[2] = 0x10;     // the model code of a slot that is not in use
    rec.ops.buttonMask = RecordMask;
    rec.ops.state = RecordState;
    const std::uint32_t id = amlib::InsertDevice(rec);
    ASSERT_NE(id, 0u);
    // Discards the calls made when the device was inserted.
    TakeOps();
    const AM_ITEM_DEF listed = AM_GetDeviceInfoByUinqueID(id);

    AM_TRIGGER_DEF b = ForModelOf(Binding(0x30, 0, kActionKeys), listed);
    b.pressKey = 0xFC;  // device flag 2
    AM_SetTriggerEvent(b);
    // Three mask calls with model 0x10, one more than the two matching in-use slots, then state 2.
    // Slot 3 and unused slot 2 get nothing.
    EXPECT_EQ(TakeOps(), (std::vector<OpCall>{{id, 0x30, 0x10}, {id, 0x30, 0x10}, {id, 0x30, 0x10}, {id, 2, -1}}));
    AM_RemoveModelTriggerEvent(b);
    // Removal sends the same calls with mask 0 and state 0.
    EXPECT_EQ(TakeOps(), (std::vector<OpCall>{{id, 0, 0x10}, {id, 0, 0x10}, {id, 0, 0x10}, {id, 0, -1}}));
}

// Two clients changing the bindings of one model at once: whatever order
// their calls take, the device ends with the mask the table ends with.
TEST(TriggerReprogram, ConcurrentChangesLeaveTheDeviceWithTheTablesMask) {
    Start();
    AM_ITEM_DEF rec = devtest::FamilyRecord(14, vdev::HidPath(0x1a2b, 0x0040, u"7&ssss", 2));
    rec.vendorId = 0x1a2b;
    rec.productId = 0x0040;
    rec.code3 = 0x10;
    rec.ops.buttonMask = RecordMaskSlowly;
    const std::uint32_t id = amlib::InsertDevice(rec);
    ASSERT_NE(id, 0u);
    const AM_ITEM_DEF listed = AM_GetDeviceInfoByUinqueID(id);
    const auto client = [&](std::uint32_t mask) {
        const AM_TRIGGER_DEF b = ForModelOf(Binding(mask, 0, kActionKeys), listed);
        for (int i = 0; i < 40; ++i) {
            AM_SetTriggerEvent(b);
            // Every third iteration keeps the binding; the rest remove it again. The last
            // iteration, i = 39, removes it, so each client ends with its binding gone.
            if (i % 3 != 2) AM_RemoveModelTriggerEvent(b);
        }
    };
    std::thread a(client, 0x01u), b(client, 0x02u);
    a.join();
    b.join();
    std::uint32_t tableMask = 0;
    for (const AM_TRIGGER_DEF& x : Table()) tableMask |= x.buttonMask;
    const auto ops = TakeOps();
    ASSERT_FALSE(ops.empty());
    // Whatever the interleaving, the last mask written must equal the union of what is left in the
    // table.
    EXPECT_EQ(std::get<1>(ops.back()), tableMask);
}

// ---- the road from a vendor report ----

// A presenter's report goes through the decoder to the matcher: its button
// bits fire one binding, its key byte another as a press and then a release.
TEST(TriggerRoad, PresenterReportRunsTheBindingsOfItsButtonsAndKey) {
    Start();
    const AM_ITEM_DEF presenter = reptest::ListDevice(3, reptest::kPresenter, 10, 0x21);
    AM_SetTriggerEvent(ForModelOf(Typing(0x0100, 'N'), presenter));  // second report byte, bit 0
    AM_TRIGGER_DEF key = ForModelOf(Typing(0, 'K'), presenter);
    key.pressKey = 0x41;
    key.releaseKey = 0x41;
    AM_SetTriggerEvent(key);
    const auto decode = [](std::vector<std::uint8_t> r) {
        return InjectedBy([&] { reptest::Decode(reptest::Checked(std::move(r)), reptest::kPresenter); });
    };
    // Setting the button bit presses N.
    EXPECT_TRUE(Same(decode(reptest::Bytes(8, {7, 0x00, 0x01})), {Key('N', true)}));
    EXPECT_TRUE(Same(decode(reptest::Bytes(8, {7, 0x00, 0x01})), {})) << "no change, no trigger";
    // Clearing the bit releases N.
    EXPECT_TRUE(Same(decode(reptest::Bytes(8, {7, 0x00, 0x00})), {Key('N', false)}));
    // A key byte of 0x41 fires the key binding's press and its release in one report.
    EXPECT_TRUE(Same(decode(reptest::Bytes(8, {7, 0x00, 0x00, 0x41})), {Key('K', true), Key('K', false)}));
    // Another model's report reaches the matcher but fires nothing.
    reptest::ListDevice(3, reptest::kReceiver, 20, 0x22);
    EXPECT_TRUE(InjectedBy([] {
                    reptest::Decode(reptest::Checked(reptest::Bytes(8, {7, 0x00, 0x01, 0x41})), reptest::kReceiver);
                }).empty());
}

}  // namespace
