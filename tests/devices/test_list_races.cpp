// Device changes that meet another thread at the wrong moment: each test
// holds one thread inside a request to a virtual device (or at the moment a
// device has just been listed), lets the other side run, then lets it go.
#include <atomic>
#include <thread>

#include "devicelib/devices/device_list.h"
#include "testing/virtual/family_am.h"
#include "testing/virtual/twin_parts.h"
#include "tests/devices/device_fixture.h"

using namespace devtest;
using vdev::CallGate;

namespace {

// Long enough for a change that is coming; only a failing case waits it out.
constexpr unsigned kSettleMs = 3000;

vdev::PhysicalDevice Mouse(std::uint16_t pid, const std::u16string& instance) {
    vdev::PhysicalDevice d;
    d.productId = pid;
    d.instance = instance;
    d.containerId = u"{" + instance + u"}";
    return d;
}

bool Listed(const std::u16string& path) {
    const std::u16string lower = amlib::ToLower(path);
    return AM_GetDeviceInfoByPath(reinterpret_cast<const am_wchar*>(lower.c_str())).uniqueId != 0;
}

bool WaitUntil(const std::function<bool()>& done, unsigned ms) {
    const std::uint64_t end = plat::NowMs() + ms;
    while (!done()) {
        if (plat::NowMs() > end) return false;
        ts::PumpFor(2);
    }
    return true;
}

std::shared_ptr<vdev::AmDevice> AmPresenter() {
    return std::make_shared<vdev::AmDevice>(vdev::AmDevice::Identity{7, 0x21, 5, "AM Presenter"});
}

// Kinds of the events about one path, in the order they reached the client.
std::vector<int> KindsFor(const std::u16string& path) {
    std::vector<int> kinds;
    for (const ts::RecordedEvent& e : ts::Events())
        if (e.hasItem && amlib::ToLower(PathOf(e.item)) == amlib::ToLower(path)) kinds.push_back(e.type);
    return kinds;
}

// Devices plugged in or pulled out while the first pass runs send their
// notifications before the message window exists; they must count anyway.
TEST(ListRaces, DevicesThatComeOrGoDuringTheFirstPassCount) {
    auto slow = AmPresenter();
    const std::u16string slowPath = vdev::HidPath(0x1a2b, 0x0A00, u"7&s10w");
    vdev::Faults& held = slow->AddTo(vdev::Bus(), slow->Interface(0x1a2b, 0x0A00, u"7&s10w"));
    held.gate.Close(CallGate::Holds::EveryCall);
    const vdev::PhysicalDevice leaving = Mouse(0x0101, u"7&1eave");
    vdev::Bus().Add(vdev::MouseCollection(leaving, 1));
    const vdev::PhysicalDevice arriving = Mouse(0x0102, u"7&arr1ve");

    AM_SetSimpleMode(3);
    ASSERT_EQ(AM_InitLib(ts::RecordEvent, nullptr, 0), 1);
    // The first pass is identifying the slow device; the mouse is listed.
    ASSERT_TRUE(held.gate.WaitUntilHeld());
    ASSERT_TRUE(WaitUntil([&] { return Listed(leaving.PathOf(1)); }, kWaitMs));
    ASSERT_EQ(amlib::State().messageWindow.load(), 0u) << "the window must not exist yet";
    vdev::Bus().Unplug(leaving.PathOf(1));
    vdev::Bus().Plug(vdev::MouseCollection(arriving, 1));
    held.gate.Open();

    ASSERT_TRUE(ts::WaitForKindCount(AM_EVENT_ENUMERATED, 1, kWaitMs));
    EXPECT_TRUE(WaitUntil([&] { return Listed(arriving.PathOf(1)) && !Listed(leaving.PathOf(1)); }, kSettleMs))
        << "arrived listed: " << Listed(arriving.PathOf(1)) << ", gone still listed: " << Listed(leaving.PathOf(1));
    EXPECT_TRUE(Listed(slowPath));
    EXPECT_EQ(KindsFor(leaving.PathOf(1)), (std::vector<int>{AM_EVENT_DEVICE_ADDED, AM_EVENT_LOGIC_ADDED,
                                                              AM_EVENT_DEVICE_REMOVED, AM_EVENT_LOGIC_REMOVED}));
}

// The device is pulled out while its insertion sends the button mask, after
// the device list lock was released and before "added" was raised.
TEST(ListRaces, ARemovalDuringTheInsertionIsReportedAfterTheAddition) {
    StartLibrary(3, {FilterEntry(10)});  // with a filter list, insertion clears the mask
    auto am = AmPresenter();
    const vdev::InterfaceSpec spec = am->Interface(0x1a2b, 0x0A00, u"7&rem0ve");
    const std::u16string path = spec.path;
    vdev::Faults& faults = am->AddTo(vdev::Bus(), spec);
    faults.gate.Close(CallGate::Holds::FeatureWrites);
    ASSERT_TRUE(vdev::NotifyDeviceChange(plat::kDeviceArrival, path));
    ASSERT_TRUE(faults.gate.WaitUntilHeld()) << "the insertion sends its button mask";
    ASSERT_TRUE(Listed(path));

    std::thread removal([&] { vdev::Bus().Unplug(path); });
    // The removal has raised its events, or is holding them back.
    EXPECT_TRUE(WaitUntil([] {
        return ts::CountOfKind(AM_EVENT_DEVICE_REMOVED) > 0 || amlib::ListEventTurnsWaitingForTests() > 0;
    }, kWaitMs));
    faults.gate.Open();
    removal.join();

    ASSERT_TRUE(ts::WaitForKindCount(AM_EVENT_LOGIC_REMOVED, 1, kWaitMs));
    ASSERT_TRUE(ts::WaitForKindCount(AM_EVENT_LOGIC_ADDED, 1, kWaitMs));
    EXPECT_EQ(KindsFor(path), (std::vector<int>{AM_EVENT_DEVICE_ADDED, AM_EVENT_LOGIC_ADDED, AM_EVENT_DEVICE_REMOVED,
                                                AM_EVENT_LOGIC_REMOVED}));
    EXPECT_FALSE(Listed(path));
}

// A binding registered at the moment a device of its model is listed.
AM_TRIGGER_DEF PresenterBinding() {
    AM_TRIGGER_DEF b{};
    b.buttonMask = 0x4;
    b.code3 = 0x21;
    b.code1 = 5;
    b.vendorId = 0x1a2b;
    b.productId = 0x0A00;
    b.triggerId = 1;
    b.action = 0xFF;
    return b;
}

std::atomic<int> g_registrations{0};

void RegisterOnce(const AM_ITEM_DEF&) {
    if (g_registrations.fetch_add(1) == 0) AM_SetTriggerEvent(PresenterBinding());
}

TEST(ListRaces, ABindingRegisteredWhileItsDeviceIsInsertedReachesIt) {
    StartLibrary(3);
    amlib::SetListedObserverForTests(RegisterOnce);
    auto am = AmPresenter();
    am->PlugInto(vdev::Bus(), am->Interface(0x1a2b, 0x0A00, u"7&b1nd"));
    ASSERT_TRUE(ts::WaitForKindCount(AM_EVENT_DEVICE_ADDED, 1, kWaitMs));
    amlib::SetListedObserverForTests(nullptr);
    ASSERT_EQ(g_registrations.load(), 1);
    // Registration and insertion may both send it; the device ends with the mask.
    const std::vector<vdev::MaskCommand> masks = am->masks.Masks();
    ASSERT_FALSE(masks.empty()) << "no button mask reached the device";
    EXPECT_EQ(masks.back(), (vdev::MaskCommand{0x4, 0, 0x21}));
}

}  // namespace
